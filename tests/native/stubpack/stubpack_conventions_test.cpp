// The conventions a release pipeline relies on: --version, --quiet and
// --verbose on every command, results on stdout and messages on stderr, exit
// codes 0/1/2, progress only on a terminal, the default stub's places and
// --exclude.
#include "tests/native/stubpack/tool_fixture.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using stubpacktest::CliRun;
using stubpacktest::ReadFile;
using stubpacktest::RunTool;
using stubpacktest::WriteFile;

namespace {

class StubpackConventions : public stubpacktest::ToolFixture {};

// --version and --help are results: they go to stdout with exit 0, and --version writes nothing to
// stderr.
TEST_F(StubpackConventions, VersionAndHelpAreResults) {
    CliRun v = RunTool("--version");
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out.rfind("stubpack ", 0), 0u) << v.out;
    EXPECT_EQ(v.err, "");
    CliRun h = RunTool("--help");
    EXPECT_NE(h.out.find("Exit codes: 0"), std::string::npos) << h.out;
    EXPECT_NE(RunTool("verify --help").out.find("usage: stubpack verify"), std::string::npos);
}

// Usage errors exit 2, failures 1; either way nothing on stdout and one
// "stubpack:" message on stderr.
TEST_F(StubpackConventions, ExitCodesAndStreams) {
    // p.exe gives inspect, verify and extract a real package. Every case must leave stdout empty
    // and put one message starting "stubpack: " on stderr; the first eight are usage errors (a bad
    // level, --quiet with --verbose, a missing operand, --json with --reveal, an unknown option)
    // with exit 2, the last five fail on their input with exit 1.
    Package("p.exe");
    struct Case {
        std::string args;
        int code;
    } cases[] = {
        {"build --out " + P("o.exe") + " --stub " + P("stub.exe") + " --level x", 2},
        {"build --quiet --verbose --out " + P("o.exe") + " --stub " + P("stub.exe"), 2},
        {"inspect", 2},
        {"inspect --quiet --verbose " + P("p.exe"), 2},
        {"inspect --json --reveal " + P("p.exe"), 2},
        {"extract " + P("p.exe"), 2},
        {"verify --bogus " + P("p.exe"), 2},
        {"token --quiet --verbose x", 2},
        {"build --stub " + P("missing.exe") + " --out " + P("o.exe"), 1},
        {"inspect " + P("missing.exe"), 1},
        {"verify " + P("stub.exe"), 1},
        {"extract " + P("stub.exe") + " " + P("x"), 1},
        {"token --reveal plain", 1},
    };
    for (const Case& c : cases) {
        CliRun r = RunTool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err.rfind("stubpack: ", 0), 0u) << c.args << "\n" << r.err;
    }
    // No case, usage error or failure, may leave o.exe behind.
    EXPECT_FALSE(fs::exists(dir_ / "o.exe"));
}

// Each command runs plain, quiet and verbose. All three must succeed with an empty stderr;
// verboseShows must appear only in verbose output, and quiet output is empty except for token,
// which keeps its one result line.
TEST_F(StubpackConventions, QuietAndVerboseOnEveryCommand) {
    Package("p.exe");
    const std::string build =
        "build --stub " + P("stub.exe") + " --payload " + P("pay") + " --out " + P("b.exe") + " ";
    struct Case {
        std::string args; // --quiet or --verbose is added
        std::string verboseShows;
    } cases[] = {
        {build, "data\\Vetter.dll"},
        {"inspect " + P("p.exe"), "header, 0 bytes stored"},
        {"extract " + P("p.exe") + " " + P("x"), (dir_ / "x" / "data" / "Vetter.dll").string()},
        {"verify " + P("p.exe"), "data\\Vetter.dll"},
        {"token Plain-7", "token: Plain-7"},
    };
    for (const Case& c : cases) {
        CliRun normal = RunTool(c.args);
        CliRun quiet = RunTool(c.args + " --quiet");
        CliRun verbose = RunTool(c.args + " --verbose");
        for (const CliRun* r : {&normal, &quiet, &verbose}) {
            EXPECT_EQ(r->code, 0) << c.args << "\n" << r->err;
            EXPECT_EQ(r->err, "") << c.args;
        }
        EXPECT_EQ(normal.out.find(c.verboseShows), std::string::npos) << c.args << normal.out;
        EXPECT_NE(verbose.out.find(c.verboseShows), std::string::npos) << c.args << verbose.out;
        // Quiet keeps only what the command exists to produce.
        if (c.args.rfind("token", 0) == 0)
            EXPECT_EQ(std::count(quiet.out.begin(), quiet.out.end(), '\n'), 1) << quiet.out;
        else
            EXPECT_EQ(quiet.out, "") << c.args;
    }
    // x/ was written by the three extract runs, so the files must be there.
    EXPECT_EQ(ReadFile(dir_ / "x" / "Engine.exe"), "engine bytes");
    // A quiet inspect still gives its verdict.
    WriteFile(dir_ / "bad.exe", ReadFile(dir_ / "p.exe").substr(0, 2100));
    CliRun bad = RunTool("inspect --quiet " + P("bad.exe"));
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.out, "");
}

// The progress line redraws itself with carriage returns: on a terminal, and
// never into a log.
TEST_F(StubpackConventions, ProgressOnlyOnATerminal) {
    // The payload is made to about 48 MiB (48u << 20 bytes) of varied lines and packed at level 9
    // on one thread, so there is packing work for a progress line to report.
    std::string text;
    for (int i = 0; text.size() < (48u << 20); ++i)
        text += "line " + std::to_string(i * 2654435761u % 1000003) + " of the build log\n";
    WriteFile(dir_ / "pay" / "big.log", text);
    const std::string args = "build --threads 1 --level 9 --stub " + P("stub.exe") + " --payload " +
                             P("pay") + " --out ";
    // With stderr not a terminal, the build must write nothing there at all, carriage returns
    // included.
    CliRun logged = RunTool(args + P("log.exe"));
    ASSERT_EQ(logged.code, 0) << logged.err;
    EXPECT_EQ(logged.err.find('\r'), std::string::npos);
    EXPECT_EQ(logged.err, "");
    // script gives the tool a terminal; the typescript is what it showed.
    std::string cmd = "script -qec \"" + stubpacktest::Stubpack() + " " + args + P("tty.exe") +
                      "\" " + P("typescript") + " >/dev/null";
    // If script fails, tty gets code 1 and the assert below stops the test; otherwise the
    // typescript is put in the err field, so the checks read what the terminal showed as if it
    // were stderr.
    CliRun tty = stubpacktest::Shell(cmd).code == 0 ? CliRun{0, "", ReadFile(P("typescript"))}
                                                    : CliRun{1, "", ""};
    ASSERT_EQ(tty.code, 0);
    EXPECT_NE(tty.err.find("\rstubpack: packing"), std::string::npos) << tty.err;
    EXPECT_NE(tty.err.find(" MB"), std::string::npos) << tty.err;
    // The package must be the same bytes whether or not progress was drawn.
    EXPECT_EQ(ReadFile(P("tty.exe")), ReadFile(P("log.exe")));
}

// Without --stub: beside the executable, else the checkout's dist/; never
// the folder the tool is started in.
TEST_F(StubpackConventions, DefaultStubBesideTheToolThenTheCheckout) {
    // Two copies of the synthetic stub differ at byte 100: 'B' for the checkout's dist/ and 'A'
    // for the stub beside the installed tool. The stub in dir_/dist is left unchanged, so it would
    // show up as neither.
    std::string other = stubpacktest::SyntheticStub();
    other[100] = 'B';
    // A checkout with the tool in its build tree and a stub in dist/.
    fs::create_directories(dir_ / "repo" / ".git");
    WriteFile(dir_ / "repo" / "dist" / "stub.exe", other);
    fs::create_directories(dir_ / "repo" / "build" / "native");
    fs::path inTree = dir_ / "repo" / "build" / "native" / "stubpack";
    fs::copy_file(stubpacktest::Stubpack(), inTree);
    // An installed pair: the tool with its stub beside it.
    other[100] = 'A';
    WriteFile(dir_ / "bin" / "stub.exe", other);
    fs::copy_file(stubpacktest::Stubpack(), dir_ / "bin" / "stubpack");
    // A lone tool, started in a folder that holds a stub and a dist/.
    fs::create_directories(dir_ / "lone");
    fs::copy_file(stubpacktest::Stubpack(), dir_ / "lone" / "stubpack");
    WriteFile(dir_ / "dist" / "stub.exe", stubpacktest::SyntheticStub());

    // Runs the given tool from dir_ with a relative payload and output and no --stub; 2>&1 puts
    // its messages into out.
    auto build = [&](const fs::path& tool, const std::string& out) {
        return stubpacktest::Shell("cd " + dir_.string() + " && " + tool.string() +
                                   " build --quiet --payload pay --out " + out + " 2>&1");
    };
    ASSERT_EQ(build(dir_ / "bin" / "stubpack", "a.exe").code, 0);
    EXPECT_EQ(ReadFile(dir_ / "a.exe")[100], 'A');
    ASSERT_EQ(build(inTree, "b.exe").code, 0);
    EXPECT_EQ(ReadFile(dir_ / "b.exe")[100], 'B');
    stubpacktest::CliResult lone = build(dir_ / "lone" / "stubpack", "c.exe");
    // The lone tool finds no stub and stops with usage error 2; its message names the place beside
    // the tool where it looked, dir_/lone/stub.exe, and no c.exe is written.
    EXPECT_EQ(lone.code, 2);
    EXPECT_NE(lone.out.find("no --stub given"), std::string::npos) << lone.out;
    EXPECT_NE(lone.out.find((dir_ / "lone" / "stub.exe").string()), std::string::npos) << lone.out;
    EXPECT_FALSE(fs::exists(dir_ / "c.exe"));
}

// Collects the regular files under out, relative to it and with '/' separators, so the expected
// sets are written the same way on every host; folders are left out.
std::set<std::string> Packed(const std::string& out) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) names.insert(fs::relative(e.path(), out).generic_string());
    return names;
}

TEST_F(StubpackConventions, ExcludePatterns) {
    for (const char* f : {"a.txt", "b.log", "logs/x.log", "logs/keep.txt", "src/deep/y.log",
                          "src/deep/z.txt", ".hidden", "sub/.cfg"})
        WriteFile(dir_ / "tree" / f, f);
    struct Case {
        std::string options;
        std::set<std::string> packed;
    } cases[] = {
        {"", {"a.txt", "b.log", "logs/keep.txt", "logs/x.log", "src/deep/y.log", "src/deep/z.txt"}},
        {"--exclude '*.log'", {"a.txt", "logs/keep.txt", "src/deep/z.txt"}},
        {"--exclude logs", {"a.txt", "b.log", "src/deep/y.log", "src/deep/z.txt"}},
        {"--exclude 'src/**/*.log' --exclude '[ab].*'",
         {"logs/keep.txt", "logs/x.log", "src/deep/z.txt"}},
        {"--exclude '/*.log'",
         {"a.txt", "logs/keep.txt", "logs/x.log", "src/deep/y.log", "src/deep/z.txt"}},
        {"--dot-files --exclude '*.log' --exclude src",
         {".hidden", "a.txt", "logs/keep.txt", "sub/.cfg"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own package and extract folder, o0, o1 and so on.
        std::string out = P("o" + std::to_string(n)), pkg = out + ".exe";
        ++n;
        CliRun b = RunTool("build --quiet --no-run --stub " + P("stub.exe") + " --payload " +
                           P("tree") + " --out " + pkg + " " + c.options);
        ASSERT_EQ(b.code, 0) << c.options << "\n" << b.err;
        ASSERT_EQ(RunTool("extract --quiet " + pkg + " " + out).code, 0);
        EXPECT_EQ(Packed(out), c.packed) << c.options;
    }
    // A pattern that backtracks on a long name ends at once (no exponential match).
    const std::string longName(200, 'a');
    WriteFile(dir_ / "long" / longName, "x");
    CliRun r =
        RunTool("build --quiet --no-run --stub " + P("stub.exe") + " --payload " + P("long") +
                    " --out " + P("long.exe") + " --exclude '*a*a*a*a*a*a*a*a*b'",
                "timeout 10");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(RunTool("extract --quiet " + P("long.exe") + " " + P("long-out")).code, 0);
    EXPECT_EQ(Packed(P("long-out")), std::set<std::string>{longName});
}

} // namespace
