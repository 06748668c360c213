// stubpack verify: a sound package passes; each kind of damage fails with the
// part and entry named. The packages are larger than 51200 bytes, where the
// format has no check value, so the damage must be found another way.
#include "core/package/trailer.h"
#include "tests/native/stubpack/cli_runner.h"
#include "tests/native/stubpack/tool_fixture.h"
#include "tests/native/stubpack/package_places.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace fs = std::filesystem;
using stubpacktest::CliRun;
using stubpacktest::ReadFile;
using stubpacktest::RunTool;
using stubpacktest::WriteFile;

namespace {

// Overwrites the four bytes at offset at with v in little-endian order. The file is opened for
// both reading and writing, so it is patched in place and keeps its length. The cases below use
// this to forge entry lengths and trailer fields.
void PutLE32At(const std::string& path, uint64_t at, uint32_t v) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(at));
    uint8_t b[4];
    package::PutLE32(b, v);
    f.write(reinterpret_cast<const char*>(b), 4);
}

class StubpackVerify : public ::testing::Test {
  protected:
    // SetUp builds three payload files: a.txt holds at least 300000 bytes of repeating lines,
    // sub/b.bin holds 90000 pseudo-random bytes, and c.txt is the first 70000 bytes of a.txt. The
    // test is skipped when the stubpack binary is absent.
    void SetUp() override {
        if (!fs::exists(stubpacktest::Stubpack())) GTEST_SKIP() << "stubpack is not built";
        dir_ = stubpacktest::FreshTestDir("stubpack_verify_");
        WriteFile(dir_ / "stub.exe", stubpacktest::SyntheticStub());
        std::string text;
        // i * 31 % 997 cycles through at most 997 distinct numbers, so the lines repeat and the
        // text compresses well. The first entry must be stored compressed, and the assert on
        // a.compressed depends on that.
        for (int i = 0; text.size() < 300000; ++i)
            text += "entry " + std::to_string(i * 31 % 997) + " text\n";
        WriteFile(dir_ / "pay" / "a.txt", text);
        // The fixed seed makes the noise identical on every run, so a failure can be reproduced.
        std::mt19937 rng{5};
        std::string noise(90000, '\0');
        for (char& c : noise)
            c = char(rng());
        WriteFile(dir_ / "pay" / "sub" / "b.bin", noise);
        WriteFile(dir_ / "pay" / "c.txt", text.substr(0, 70000));
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string P(const std::string& rel) { return (dir_ / rel).string(); }
    // Returns the build command line. The output path is resolved under the test folder, but stub
    // is passed as given, so the signing test can point at a stub outside that folder. more
    // appends options such as --disk-size or --sign.
    std::string Build(const std::string& stub, const std::string& out, const std::string& more) {
        return "build --quiet --stub " + stub + " --payload " + P("pay") + " --out " + P(out) +
               " " + more;
    }
    fs::path dir_;
};

TEST_F(StubpackVerify, FindsEachKindOfDamageAndNamesWhere) {
    ASSERT_EQ(RunTool(Build(P("stub.exe"), "good.exe", "")).code, 0);
    // --disk-size 60K splits the same payload into part files; the next line requires a .003 part
    // to exist.
    ASSERT_EQ(RunTool(Build(P("stub.exe"), "set.exe", "--disk-size 60K")).code, 0);
    ASSERT_TRUE(fs::exists(P("set.exe.003")));
    CliRun ok = RunTool("verify " + P("good.exe"));
    EXPECT_EQ(ok.code, 0) << ok.err;
    // The intact single-file package must report one part, three entries and three files.
    EXPECT_NE(ok.out.find("ok: 1 part, 3 entries, 3 files"), std::string::npos) << ok.out;
    CliRun set = RunTool("verify " + P("set.exe"));
    EXPECT_EQ(set.code, 0) << set.err;
    EXPECT_NE(set.out.find("ok: 3 parts"), std::string::npos) << set.out;

    // The damage cases treat a.offset as the place of a 4-byte length field, with the entry data
    // following it. So a.offset + 4 + a.length / 2 lands in the middle of the compressed data.
    std::vector<stubpacktest::EntryPlace> entries = stubpacktest::Entries(P("good.exe"));
    ASSERT_EQ(entries.size(), 3u);
    const stubpacktest::EntryPlace& a = entries[0];
    ASSERT_TRUE(a.compressed);
    package::PackageTrailer trailer;
    {
        package::StdFileSource src(P("good.exe"));
        // The trailer is read once from the intact package. The braces end src before any copy is
        // made or damaged.
        ASSERT_TRUE(package::ReadTrailer(src, trailer));
    }
    const uint64_t size = fs::file_size(P("good.exe"));
    // The trailer fills the last kTrailerSize bytes of the file, and each field offset in
    // package::field is added to this position.
    const uint64_t trailerAt = size - package::kTrailerSize;
    // Each case names the package it copies, the damage it applies to that copy, and the
    // substrings that must all appear in the tool's error output.
    struct Case {
        std::string name, file;
        std::function<void(const std::string&)> damage;
        std::vector<std::string> messages;
    } cases[] = {
        {"a byte flipped in a compressed entry",
         "good.exe",
         [&](const std::string& f) { stubpacktest::FlipByte(f, a.offset + 4 + a.length / 2); },
         {"entry 1 (a.txt)", "inflate error"}},
        {"an entry length grown",
         "good.exe",
         [&](const std::string& f) { PutLE32At(f, a.offset, a.length + 1); },
         {"entry 2 at", "claims"}},
        {"an entry length shrunk",
         "good.exe",
         [&](const std::string& f) { PutLE32At(f, a.offset, a.length - 1); },
         {"entry 1"}},
        {"the file count",
         "good.exe",
         [&](const std::string& f) {
             // The package holds 3 files, so the forged count is 4, and the error must say so.
             PutLE32At(f, trailerAt + package::field::kFileCount, trailer.FileCount() + 1);
         },
         {"counts 4 files"}},
        {"a space value",
         "good.exe",
         [&](const std::string& f) {
             // Writes 4096 into the four bytes 8 past the start of the space field; the expected
             // message names space value 2.
             PutLE32At(f, trailerAt + package::field::kSpaceRequired + 8, 4096);
         },
         {"space value 2"}},
        {"bytes appended",
         "good.exe",
         [&](const std::string& f) { std::ofstream(f, std::ios::app | std::ios::binary) << "xx"; },
         {"2 bytes after the package"}},
        {"the package start moved",
         "good.exe",
         [&](const std::string& f) {
             // Moves the recorded package start 4 bytes forward; the error must mention that the
             // entries hold 2.
             PutLE32At(f, trailerAt + package::field::kPackageStart, trailer.PackageStart() + 4);
         },
         {"the entries hold 2"}},
        {"a part missing",
         "set.exe",
         [&](const std::string& f) { fs::remove(f + ".002"); },
         {"part file missing", "damaged.exe.002"}},
        {"a part cut short",
         "set.exe",
         [&](const std::string& f) { fs::resize_file(f + ".002", fs::file_size(f + ".002") - 9); },
         {"damaged.exe.002"}},
    };
    for (const Case& c : cases) {
        std::string copy = P("damaged.exe");
        // Every damage case runs on a fresh copy named damaged.exe, with its .001 to .003 parts.
        // Old copies are removed first, so parts left by an earlier set case cannot linger when
        // good.exe, which has no parts, is copied. This is also why the part messages name
        // damaged.exe.002.
        for (const std::string& suffix : {"", ".001", ".002", ".003"}) {
            fs::remove(copy + suffix);
            if (fs::exists(P(c.file) + suffix)) fs::copy_file(P(c.file) + suffix, copy + suffix);
        }
        c.damage(copy);
        CliRun r = RunTool("verify " + copy);
        EXPECT_EQ(r.code, 1) << c.name << "\n" << r.out << r.err;
        // Every listed substring must appear, not just one of them.
        for (const std::string& m : c.messages)
            EXPECT_NE(r.err.find(m), std::string::npos) << c.name << ": " << m << "\n" << r.err;
        // Damaged input must produce exit code 1 without any sanitizer report in the error output.
        EXPECT_FALSE(stubpacktest::SanitizerReported(r.err)) << c.name;
    }
}

TEST_F(StubpackVerify, ChecksTheSignatureOfASignedPackage) {
    // Skips unless both osslsigncode and openssl are found by the shell.
    if (std::system("{ command -v osslsigncode && command -v openssl; } >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "osslsigncode or openssl missing";
    const char* source = std::getenv("STUB_SOURCE");
    // Signing uses the built stub under STUB_SOURCE/dist rather than the synthetic one.
    fs::path real = source ? fs::path(source) / "dist" / "stub.exe" : fs::path();
    if (real.empty() || !fs::exists(real)) GTEST_SKIP() << "dist/stub.exe not built";
    // Makes two self-signed P-256 certificates with code-signing usage. "me" signs the package;
    // "other" is an unrelated CA that must be rejected.
    for (const char* who : {"me", "other"})
        ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
                               " -nodes -keyout " +
                               P(std::string(who) + ".key") + " -out " +
                               P(std::string(who) + ".pem") + " -days 2 -subj /CN=" + who +
                               " -addext extendedKeyUsage=codeSigning >/dev/null 2>&1")
                                  .c_str()),
                  0);
    ASSERT_EQ(RunTool(Build(real.string(), "s.exe",
                            "--sign --cert " + P("me.pem") + " --key " + P("me.key")))
                  .code,
              0);
    // Without --ca, the signature is checked but the output reports that the chain was not
    // checked.
    CliRun plain = RunTool("verify " + P("s.exe"));
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_NE(plain.out.find("chain not checked"), std::string::npos) << plain.out;
    CliRun chained = RunTool("verify --ca " + P("me.pem") + " " + P("s.exe"));
    EXPECT_EQ(chained.code, 0) << chained.err;
    EXPECT_NE(chained.out.find("verified against"), std::string::npos) << chained.out;
    // Verifying against a CA that did not issue the signing certificate must fail.
    EXPECT_EQ(RunTool("verify --ca " + P("other.pem") + " " + P("s.exe")).code, 1);
    // A byte of the stub image: only the signature covers it in a package this large.
    stubpacktest::FlipByte(P("s.exe"), 4096);
    CliRun changed = RunTool("verify " + P("s.exe"));
    EXPECT_EQ(changed.code, 1);
    EXPECT_NE(changed.err.find("digest does not match"), std::string::npos) << changed.err;
    // An unsigned package asked for a chain.
    ASSERT_EQ(RunTool(Build(P("stub.exe"), "u.exe", "")).code, 0);
    // Asking for a chain check on an unsigned package is an error.
    EXPECT_EQ(RunTool("verify --ca " + P("me.pem") + " " + P("u.exe")).code, 1);
}

} // namespace
