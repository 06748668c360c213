/*
 * Runs the built stubpack binary through Exec and checks its exit codes, its output and the
 * packages it writes. StubpackCli gives each test a fresh folder with a synthetic stub, a payload
 * of two files, one of them in a subfolder, and two language files; BuildArgs joins these into the
 * usual build options. Packages are then read back with TGFileInfo, with inspect or with extract.
 * The tests cover help, a build–inspect–extract round trip, error messages, the token command, a
 * web-download stub, a multi-disk set and, when openssl and osslsigncode are present, a signed
 * package.
 */
#include "core/package/tgfileinfo.h"
#include "core/package/trailer.h"
#include "tests/native/stubpack/cli_runner.h"
#include "tests/native/stubpack/tool_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace fs = std::filesystem;
using stubpacktest::CliResult;
using stubpacktest::Exec;
using stubpacktest::ReadFile;
using stubpacktest::Stubpack;
using stubpacktest::WriteFile;

namespace {

// Skips each test when the binary is missing; otherwise each test gets a new folder, removed again
// in TearDown.
class StubpackCli : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(Stubpack())) GTEST_SKIP() << "stubpack is not built: " << Stubpack();
        dir_ = stubpacktest::FreshTestDir("stubpack_cli_");
        // A synthetic stub: MZ, PE at 256, 248..255 zero.
        WriteFile(dir_ / "stub.exe", stubpacktest::SyntheticStub());
        WriteFile(dir_ / "pay" / "Engine.exe", "engine bytes");
        WriteFile(dir_ / "pay" / "data" / "Vetter.dll", std::string(5000, 'v'));
        // en.txt holds a '#' comment line, a CRLF line end and an empty s6= value; the round trip
        // expects a language block that has no comment text and no carriage return, and still has
        // s6=.
        WriteFile(dir_ / "en.txt", "# comment\nEnglish\ns0=Demo Setup\r\ns6=\n");
        WriteFile(dir_ / "de.txt", "German\ns0=Demo Einrichtung\n");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Absolute paths under dir_, so where the tool is started does not matter.
    std::string P(const std::string& rel) { return (dir_ / rel).string(); }
    // Passes en.txt before de.txt, which is the order the languages take in the block, and
    // --quiet; callers append --out and more.
    std::string BuildArgs() {
        return "build --stub " + P("stub.exe") + " --payload " + P("pay") + " --lang " +
               P("en.txt") + " --lang " + P("de.txt") + " --quiet";
    }
    fs::path dir_;
};

// Each command prints its usage with exit 0 on --help; no arguments, or an unknown command, is a
// usage error with exit 2.
TEST_F(StubpackCli, EveryCommandHasHelp) {
    for (const char* cmd :
         {"--help", "build --help", "inspect --help", "extract --help", "token --help"}) {
        CliResult r = Exec(cmd);
        EXPECT_EQ(r.code, 0) << cmd;
        EXPECT_NE(r.out.find("usage: stubpack"), std::string::npos) << cmd;
    }
    EXPECT_EQ(Exec("").code, 2);
    EXPECT_EQ(Exec("frobnicate").code, 2);
}

TEST_F(StubpackCli, BuildInspectExtractRoundTrip) {
    CliResult b = Exec(BuildArgs() + " --out " + P("p.exe") +
                       " --token Secret-42 --hidden --agent-name Agent.exe --space-message"
                       " --run-args '/S /v'");
    ASSERT_EQ(b.code, 0) << b.out;
    package::StdFileSource src(P("p.exe"));
    package::TGFileInfo info(src);
    // Token(true) gives back the plain token and Token(false) must differ from it, so the stored
    // form is not the text given on the command line.
    EXPECT_EQ(info.Token(true), "Secret-42");
    EXPECT_NE(info.Token(false), "Secret-42");
    EXPECT_TRUE(info.RunHidden());
    EXPECT_TRUE(info.AlwaysShowSpaceMessage());
    EXPECT_EQ(info.LanguageBlock(), "\x02\x01"
                                    "English\x01s0=Demo Setup\x01s6=\x01\x02\x01"
                                    "German\x01s0=Demo Einrichtung\x01\x02");

    CliResult i = Exec("inspect " + P("p.exe"));
    EXPECT_EQ(i.code, 0) << i.out;
    // inspect shows the run entry with its arguments after '*', and the nested file with a
    // backslash separator whatever the host.
    EXPECT_NE(i.out.find("[run: Engine.exe*/S /v]"), std::string::npos) << i.out;
    EXPECT_NE(i.out.find("data\\Vetter.dll"), std::string::npos) << i.out;
    EXPECT_NE(i.out.find("check value"), std::string::npos);
    // Plain inspect must not print the token; only --reveal does, marked as revealed.
    EXPECT_EQ(i.out.find("Secret-42"), std::string::npos);
    EXPECT_NE(Exec("inspect --reveal " + P("p.exe")).out.find("Secret-42 (revealed)"),
              std::string::npos);

    CliResult x = Exec("extract " + P("p.exe") + " " + P("out"));
    ASSERT_EQ(x.code, 0) << x.out;
    EXPECT_EQ(ReadFile(dir_ / "out" / "Engine.exe"), "engine bytes");
    EXPECT_EQ(ReadFile(dir_ / "out" / "data" / "Vetter.dll"), std::string(5000, 'v'));
    // The DOS time (2-second resolution) comes back.
    auto a = fs::last_write_time(dir_ / "pay" / "Engine.exe");
    auto c = fs::last_write_time(dir_ / "out" / "Engine.exe");
    // The difference is taken as an absolute value, so the check passes whichever way the time was
    // rounded.
    EXPECT_LE(std::chrono::abs(a - c), std::chrono::seconds(2));
}

// notpe.exe is 1024 'x' bytes with no PE header where the stub needs one; badname/ holds a file
// with '|' in its name. Each case must exit non-zero with its message in the output.
TEST_F(StubpackCli, ClearErrorsForBadInput) {
    WriteFile(dir_ / "notpe.exe", std::string(1024, 'x'));
    WriteFile(dir_ / "badname" / "a|b.txt", "x");
    struct Case {
        std::string args;
        const char* message;
    } cases[] = {
        {"build --stub " + P("stub.exe") + " --out " + P("o.exe") + " --payload " + P("missing"),
         "does not exist"},
        {"build --stub " + P("nostub.exe") + " --payload " + P("pay") + " --out " + P("o.exe"),
         "cannot read the stub"},
        {"build --stub " + P("notpe.exe") + " --payload " + P("pay") + " --out " + P("o.exe"),
         "PE header at offset 256"},
        {"build --stub " + P("stub.exe") + " --payload " + P("badname") + " --out " + P("o.exe"),
         "cannot be stored"},
        {BuildArgs() + " --out " + P("o.exe") + " --run Missing.exe", "is not in the payload"},
        {BuildArgs() + " --out " + P("o.exe") + " --level 11", "--level"},
        {BuildArgs() + " --out " + P("o.exe") + " --bogus", "unknown or incomplete option"},
        {BuildArgs() + " --out " + P("o.exe") + " --set-byte 65=1", "not a reserved"},
        {"inspect " + P("nofile"), "cannot read"},
        {"extract " + P("stub.exe") + " " + P("x"), "not a package"},
        {"token --reveal plain", "cannot be revealed"},
    };
    for (const Case& c : cases) {
        CliResult r = Exec(c.args);
        EXPECT_NE(r.code, 0) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
    // None of the failing builds, including those that fail only after reading their inputs, may
    // leave o.exe behind.
    EXPECT_FALSE(fs::exists(dir_ / "o.exe"));
}

// For each of four lengths, the first line printed by token is fed to token --reveal, which must
// print the plain text and a newline. The single quotes keep the blanks and '!' in the last token
// from the shell.
TEST_F(StubpackCli, TokenScramblesWhatTheStubReveals) {
    for (const char* plain : {"abc", "abcd", "0123456789ABCDE", "a much longer secret token!"}) {
        CliResult s = Exec(std::string("token '") + plain + "'");
        ASSERT_EQ(s.code, 0);
        std::string scrambled = s.out.substr(0, s.out.find('\n'));
        CliResult r = Exec("token --reveal " + scrambled);
        EXPECT_EQ(r.out, std::string(plain) + "\n");
    }
    CliResult rnd = Exec("token --random 20");
    EXPECT_EQ(rnd.code, 0);
    // The random token's text is not known, so only the exit code and the "token: " prefix are
    // checked.
    EXPECT_EQ(rnd.out.rfind("token: ", 0), 0u);
}

// A web-download stub carries no payload: FilesCount is 0, the setup file's size is stored as
// decimal text ("123456"), and adding --payload to --web-download is a usage error, exit 2.
TEST_F(StubpackCli, WebDownloadStubTakesTheSizeFromTheSetupFile) {
    WriteFile(dir_ / "Setup.exe", std::string(123456, 's'));
    CliResult b = Exec("build --stub " + P("stub.exe") + " --out " + P("web.exe") +
                       " --web-download --ask-download --download-source http://srv/pkg/"
                       " --setup-file " +
                       P("Setup.exe") + " --download-token T1 --always-download --quiet");
    ASSERT_EQ(b.code, 0) << b.out;
    package::StdFileSource src(P("web.exe"));
    package::TGFileInfo info(src);
    EXPECT_TRUE(info.IsWebDownload() && info.AskBeforeDownload() && info.AlwaysDownload());
    EXPECT_EQ(info.SetupFileName(), "Setup.exe");
    EXPECT_EQ(info.SetupFileSize(), "123456");
    EXPECT_EQ(info.DownloadToken(), "T1");
    EXPECT_EQ(info.FilesCount(), 0u);
    CliResult i = Exec("inspect " + P("web.exe"));
    EXPECT_EQ(i.code, 0) << i.out;
    EXPECT_NE(i.out.find("web-download yes"), std::string::npos) << i.out;
    EXPECT_EQ(Exec("build --stub " + P("stub.exe") + " --out " + P("w2.exe") +
                   " --web-download --payload " + P("pay"))
                  .code,
              2);
}

TEST_F(StubpackCli, MultiDiskSetInspectsAndExtracts) {
    // Beside the compressible 40000-byte file, five 20000-byte files of mt19937 output, seeded 0
    // to 4 so their content is the same on each run, add about 100000 bytes that barely compress.
    // With 30K disks the set has to span several part files, which the .003 check shows.
    WriteFile(dir_ / "pay" / "big.bin", std::string(40000, 'b'));
    for (int i = 0; i < 5; ++i) {
        std::mt19937 rng{unsigned(i)};
        std::string r(20000, '\0');
        for (char& ch : r)
            ch = char(rng());
        WriteFile(dir_ / "pay" / ("r" + std::to_string(i)), r);
    }
    CliResult b = Exec(BuildArgs() + " --out " + P("set.exe") + " --disk-size 30K");
    ASSERT_EQ(b.code, 0) << b.out;
    ASSERT_TRUE(fs::exists(dir_ / "set.exe.003"));
    CliResult i = Exec("inspect " + P("set.exe"));
    EXPECT_EQ(i.code, 0) << i.out;
    EXPECT_NE(i.out.find("first disk of a multi-disk set"), std::string::npos) << i.out;
    EXPECT_NE(i.out.find("part 3:"), std::string::npos) << i.out;
    // Extraction is started here from the .001 part and below from set.exe itself; both name the
    // same set.
    CliResult x = Exec("extract " + P("set.exe.001") + " " + P("out"));
    ASSERT_EQ(x.code, 0) << x.out;
    EXPECT_EQ(ReadFile(dir_ / "out" / "big.bin"), std::string(40000, 'b'));
    EXPECT_EQ(ReadFile(dir_ / "out" / "r4"), ReadFile(dir_ / "pay" / "r4"));
    // A missing part is reported.
    fs::remove(dir_ / "set.exe.002");
    CliResult m = Exec("extract " + P("set.exe") + " " + P("out2"));
    EXPECT_NE(m.code, 0);
    EXPECT_NE(m.out.find("part file missing"), std::string::npos) << m.out;
}

// Runs only when both tools are on PATH and STUB_SOURCE points to a folder holding dist/stub.exe.
// A throwaway self-signed certificate with code-signing use signs the package and then serves as
// its own CA for osslsigncode verify.
TEST_F(StubpackCli, SignedPackageStillReadsAndPassesItsCheck) {
    if (std::system("command -v osslsigncode >/dev/null && command -v openssl >/dev/null") != 0)
        GTEST_SKIP() << "osslsigncode or openssl missing";
    std::string cert = P("cert.pem"), key = P("key.pem");
    std::string gen =
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key + " -out " + cert +
        " -days 30 -subj /CN=Test -addext extendedKeyUsage=codeSigning >/dev/null 2>&1";
    ASSERT_EQ(std::system(gen.c_str()), 0);
    // Prefer the real stub: osslsigncode wants a well-formed PE image.
    const char* source = std::getenv("STUB_SOURCE");
    fs::path real = source ? fs::path(source) / "dist" / "stub.exe" : fs::path();
    if (real.empty() || !fs::exists(real)) GTEST_SKIP() << "dist/stub.exe not built";
    CliResult b =
        Exec("build --stub " + real.string() + " --payload " + P("pay") + " --out " +
             P("signed.exe") + " --token X --sign --cert " + cert + " --key " + key + " --quiet");
    ASSERT_EQ(b.code, 0) << b.out;
    std::string verify =
        "osslsigncode verify -CAfile " + cert + " -in " + P("signed.exe") + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(verify.c_str()), 0);
    package::StdFileSource src(P("signed.exe"));
    uint64_t end = package::ReadPackageEndPointer(src);
    EXPECT_GT(uint64_t(src.Size()), end); // the signature lies after the package
    package::TGFileInfo info(src);
    ASSERT_TRUE(info.MagicMatches());
    EXPECT_EQ(info.Token(true), "X");
    // The check value computed again over the signed file must still pass against the one stored
    // in it, so the appended signature does not disturb it.
    EXPECT_TRUE(package::CheckValuePasses(package::ComputeCheckValue(src, 74), info.CheckValue()));
    CliResult x = Exec("extract " + P("signed.exe") + " " + P("out"));
    ASSERT_EQ(x.code, 0) << x.out;
    EXPECT_EQ(ReadFile(dir_ / "out" / "Engine.exe"), "engine bytes");
    EXPECT_EQ(Exec("inspect " + P("signed.exe")).code, 0);
}

} // namespace
