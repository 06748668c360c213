// Every error path of stubpack build and extract: the run fails with a
// message that names the cause, an earlier output stays as it was, nothing
// new is left behind, and the sanitizers stay silent.
#include "tests/native/stubpack/cli_runner.h"
#include "tests/native/stubpack/tool_fixture.h"
#include "tests/native/stubpack/package_places.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using stubpacktest::CliRun;
using stubpacktest::Entries;
using stubpacktest::EntryPlace;
using stubpacktest::FlipByte;
using stubpacktest::Names;
using stubpacktest::ReadFile;
using stubpacktest::RunTool;
using stubpacktest::SanitizerReported;
using stubpacktest::WriteFile;

namespace {

// Gives n pseudo-random bytes from a Mersenne Twister seeded with seed. Each byte is the low 8
// bits of one 32-bit draw, so the same seed yields the same bytes on every run and deflate gains
// little on them.
std::string Noise(size_t n, unsigned seed) {
    std::mt19937 rng{seed};
    std::string s(n, '\0');
    for (char& c : s)
        c = char(rng());
    return s;
}

// Each test gets its own directory holding a synthetic stub, a payload of a0.txt to a3.txt and
// m.bin, and an out folder seeded with p.exe and p.exe.001. Every failing build must leave that
// folder exactly as seeded.
class StubpackFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(stubpacktest::Stubpack())) GTEST_SKIP() << "stubpack is not built";
        dir_ = stubpacktest::FreshTestDir("stubpack_fault_");
        fs::create_directories(dir_ / "out");
        // The unprivileged runs write here.
        fs::permissions(dir_, fs::perms::all);
        fs::permissions(dir_ / "out", fs::perms::all);
        WriteFile(dir_ / "stub.exe", stubpacktest::SyntheticStub());
        // Several compressible files ahead of the fault keep deflate jobs in flight.
        for (int i = 0; i < 4; ++i)
            WriteFile(dir_ / "pay" / ("a" + std::to_string(i) + ".txt"),
                      std::string(3 << 20, char('a' + i)) + Noise(4096, unsigned(i)));
        WriteFile(dir_ / "pay" / "m.bin", Noise(200000, 7));
        // ExpectOutputUntouched compares the output and part file against these exact strings.
        WriteFile(dir_ / "out" / "p.exe", "earlier output");
        WriteFile(dir_ / "out" / "p.exe.001", "earlier part");
    }
    // Cases leave files and folders with no permissions, so owner rights are added back to every
    // entry first; otherwise remove_all could not enter or delete them. The error_code overloads
    // keep teardown from throwing.
    void TearDown() override {
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(dir_, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::string P(const std::string& rel) { return (dir_ / rel).string(); }
    // Returns only the arguments, without the tool path. out is taken relative to the test
    // directory and more goes last.
    std::string Build(const std::string& more, const std::string& out = "out/p.exe") {
        return "build --quiet --stub " + P("stub.exe") + " --payload " + P("pay") + " --out " +
               P(out) + " " + more;
    }
    // The earlier output is untouched and nothing else is in its folder.
    void ExpectOutputUntouched(const std::string& what) {
        // Comparing the whole set of names catches any staging file or extra part the run left
        // behind.
        EXPECT_EQ(Names(P("out")), (std::set<std::string>{"p.exe", "p.exe.001"})) << what;
        EXPECT_EQ(ReadFile(dir_ / "out" / "p.exe"), "earlier output") << what;
        EXPECT_EQ(ReadFile(dir_ / "out" / "p.exe.001"), "earlier part") << what;
    }
    // A fake osslsigncode that records its arguments and exits with code.
    std::string FakeSigner(int code) {
        // The script writes its arguments to signer-args and exits with code. The returned prefix
        // puts dir/bin first on PATH, so this script is the osslsigncode the build finds.
        WriteFile(dir_ / "bin" / "osslsigncode", "#!/bin/sh\necho \"$@\" >" + P("signer-args") +
                                                     "\nexit " + std::to_string(code) + "\n");
        fs::permissions(dir_ / "bin" / "osslsigncode", fs::perms::all);
        return "PATH=" + P("bin") + ":/usr/bin:/bin ";
    }
    // Gives --cert and --key existing paths; the fake signer never reads them.
    void MakeKeys() {
        WriteFile(dir_ / "cert.pem", "not used by the fake signer");
        WriteFile(dir_ / "key.pem", "not used by the fake signer");
    }
    fs::path dir_;
};

// The cases run in order against one directory, and their arrange steps build on each other.
// z.txt, made unreadable in the first case, stays for the next two, whose arrange is empty. The
// fourth removes it and locks a folder instead, and the fifth removes that folder. Reordering or
// dropping a case changes what the later ones test.
TEST_F(StubpackFaults, BuildFailuresLeaveNothingAndKeepTheEarlierOutput) {
    MakeKeys();
    const std::string sign = " --sign --cert " + P("cert.pem") + " --key " + P("key.pem");
    // arrange runs just before its command, prefix goes in front of the command line, and every
    // string in messages must appear in stderr. The array is built before any arrange runs, so
    // FakeSigner has already written its script when the first case starts.
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string prefix, args;
        std::vector<std::string> messages;
    } cases[] = {
        {"unreadable file, one thread",
         [&] {
             WriteFile(dir_ / "pay" / "z.txt", "secret");
             // With no permission bits the open fails with Permission denied, the text the first
             // three cases look for.
             fs::permissions(dir_ / "pay" / "z.txt", fs::perms::none);
         },
         stubpacktest::Unprivileged(),
         Build("--threads 1"),
         {"z.txt", "Permission denied"}},
        {"unreadable file, all threads",
         [] {},
         stubpacktest::Unprivileged(),
         Build(""),
         {"z.txt", "Permission denied"}},
        {"unreadable file in a multi-disk set",
         [] {},
         stubpacktest::Unprivileged(),
         Build("--disk-size 1M"),
         {"z.txt", "Permission denied"}},
        {"unreadable folder",
         [&] {
             // z.txt goes so the locked folder is the only fault left.
             fs::remove(dir_ / "pay" / "z.txt");
             WriteFile(dir_ / "pay" / "locked" / "f.txt", "x");
             // A folder with no permissions cannot be listed, so the fault is met while walking
             // the payload rather than while reading a file.
             fs::permissions(dir_ / "pay" / "locked", fs::perms::none);
         },
         stubpacktest::Unprivileged(),
         Build(""),
         {"locked", "Permission denied"}},
        {"full disk",
         [&] { fs::remove_all(dir_ / "pay" / "locked"); },
         "ulimit -f 100;",
         Build(""),
         {"cannot write " + P("out/p.exe"), "File too large"}},
        {"full disk in a multi-disk set",
         [] {},
         "ulimit -f 100;",
         Build("--disk-size 1M"),
         {"cannot write", "File too large"}},
        {"failing osslsigncode", [] {}, FakeSigner(1), Build(sign), {"osslsigncode failed"}},
        {"failing osslsigncode, multi-disk",
         [] {},
         FakeSigner(1),
         Build(sign + " --disk-size 4M"),
         {"osslsigncode failed"}},
        {"no osslsigncode on PATH",
         [] {},
         "PATH=" + P("nowhere") + " ",
         Build(sign),
         {"osslsigncode"}},
    };
    // Every case must give exit code 1, each expected substring in stderr, no sanitizer report,
    // and the out folder as seeded.
    for (const Case& c : cases) {
        c.arrange();
        CliRun r = RunTool(c.args, c.prefix);
        EXPECT_EQ(r.code, 1) << c.name << "\n" << r.err;
        for (const std::string& m : c.messages)
            EXPECT_NE(r.err.find(m), std::string::npos) << c.name << ": " << m << "\n" << r.err;
        EXPECT_FALSE(SanitizerReported(r.err)) << c.name << "\n" << r.err;
        ExpectOutputUntouched(c.name);
    }
}

TEST_F(StubpackFaults, AKilledBuildLeavesTheEarlierOutput) {
    // A large sparse file keeps the build busy long enough to be killed half way.
    { std::ofstream f(dir_ / "pay" / "zeros.bin", std::ios::binary); }
    // 3ull << 30 bytes is 3 GiB; growing an empty file this way writes no data.
    fs::resize_file(dir_ / "pay" / "zeros.bin", 3ull << 30);
    // The test runs once with SIGTERM and once with SIGKILL. Both must keep the earlier p.exe and
    // p.exe.001 intact, but only SIGTERM must also leave no extra names.
    for (int sig : {SIGTERM, SIGKILL}) {
        std::string cmd =
            stubpacktest::Stubpack() + " " + Build("--threads 1") + " >/dev/null 2>&1 & echo $!";
        stubpacktest::CliResult started = stubpacktest::Shell(cmd);
        pid_t pid = pid_t(std::stol(started.out));
        bool staged = false;
        // Waits up to 2000 × 5 ms, about 10 s, for a name containing .stubpack- in the out folder;
        // killing before staging starts would test nothing.
        for (int i = 0; i < 2000 && !staged; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (const std::string& n : Names(P("out")))
                staged |= n.find(".stubpack-") != std::string::npos;
        }
        ASSERT_TRUE(staged) << "the build never started writing";
        ASSERT_EQ(kill(pid, sig), 0);
        // kill with signal 0 only checks whether the process still exists; this polls up to 1000 ×
        // 10 ms, about 10 s, for it to end.
        for (int i = 0; i < 1000 && kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(kill(pid, 0), 0) << "the build did not end";
        EXPECT_EQ(ReadFile(dir_ / "out" / "p.exe"), "earlier output") << sig;
        EXPECT_EQ(ReadFile(dir_ / "out" / "p.exe.001"), "earlier part") << sig;
        // After SIGKILL a staging file may remain, and the next build has to deal with it.
        if (sig == SIGTERM) ExpectOutputUntouched("SIGTERM");
    }
    // A killed run cannot clean up; the next build in the folder removes what it left.
    fs::remove(dir_ / "pay" / "zeros.bin");
    // With the big file gone this build succeeds. The folder then holds only p.exe, so both the
    // staging file left by SIGKILL and the old p.exe.001 are removed.
    CliRun r = RunTool(Build(""));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Names(P("out")), (std::set<std::string>{"p.exe"}));
}

TEST_F(StubpackFaults, ExtractionWritesNoPartialFile) {
    // Compressible text in several entries (each at most what a 100K disk holds);
    // parts of that size carry no check value, so inflate finds the damage.
    std::string text;
    for (int i = 0; text.size() < 1000000; ++i)
        text += "line " + std::to_string(i * 7919 % 100003) + " of the log\n";
    WriteFile(dir_ / "pay" / "c.txt", text);
    // Removing m.bin leaves a0.txt to a3.txt and c.txt, the set the last check expects.
    fs::remove(dir_ / "pay" / "m.bin");
    ASSERT_EQ(RunTool(Build("--disk-size 100K", "set.exe")).code, 0);
    std::vector<EntryPlace> entries = Entries(P("set.exe.001"));
    std::vector<EntryPlace> pieces;
    for (const EntryPlace& e : entries)
        if (e.name == "c.txt") pieces.push_back(e);
    // Both cases need this layout. The first damages the third piece, which must be compressed for
    // inflate to notice. The second deletes the last piece's part, which must differ from the part
    // holding the first piece.
    ASSERT_GE(pieces.size(), 3u);
    ASSERT_TRUE(pieces[2].compressed);
    ASSERT_NE(pieces.front().part, pieces.back().part);

    struct Case {
        std::string name;
        std::function<void()> damage;
        std::string message;
    } cases[] = {
        {"a damaged entry of a file in several entries",
         [&] { FlipByte(pieces[2].part, pieces[2].offset + 4 + pieces[2].length / 2); },
         "inflate error"},
        {"the part with the file's last entry missing", [&] { fs::remove(pieces.back().part); },
         "part file missing"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh build and an empty extraction folder, so damage does not
        // carry over. The piece positions found after the first build are reused, which relies on
        // the rebuild laying out the set the same way.
        fs::remove_all(dir_ / "x");
        ASSERT_EQ(RunTool(Build("--disk-size 100K", "set.exe")).code, 0);
        c.damage();
        CliRun r = RunTool("extract " + P("set.exe") + " " + P("x"));
        EXPECT_EQ(r.code, 1) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_FALSE(SanitizerReported(r.err)) << c.name;
        // The files before c.txt are complete, c.txt is not there at all.
        EXPECT_EQ(ReadFile(dir_ / "x" / "a3.txt"), ReadFile(dir_ / "pay" / "a3.txt")) << c.name;
        // Only the four complete files are there; c.txt is neither present nor half-written.
        EXPECT_EQ(Names(P("x")), (std::set<std::string>{"a0.txt", "a1.txt", "a2.txt", "a3.txt"}))
            << c.name;
    }
}

} // namespace
