// The build file (`stubpack build --config release.ini`): its syntax, and a
// release built from it as from the same options on the command line, with
// paths taken from the file's folder and the command line overriding it.
#include "core/package/build_file.h"
#include "core/package/tgfileinfo.h"
#include "tests/native/stubpack/tool_fixture.h"

#include <filesystem>

namespace fs = std::filesystem;
using stubpacktest::CliRun;
using stubpacktest::ReadFile;
using stubpacktest::RunTool;
using stubpacktest::WriteFile;

namespace {

// The one text holds each line form the parser accepts: a comment ending in CRLF, the section
// header, a blank line, a ';' comment, blanks around key and value, a quoted value, '=' inside a
// value and an empty value.
TEST(BuildFileSyntax, EntriesAndLineNumberedErrors) {
    std::vector<package::BuildFileEntry> e;
    std::string error;
    ASSERT_TRUE(package::ParseBuildFile("# release\r\n[build]\n\n; note\n  out = Setup.exe \n"
                                        "run-args = \"/S /v \"\nexclude=*.pdb\nexclude = a=b\n"
                                        "token =\n",
                                        e, error))
        << error;
    // Only the five key lines make entries, in file order; the comment, blank and section lines
    // make none.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].key, "out");
    EXPECT_EQ(e[0].value, "Setup.exe");
    EXPECT_EQ(e[0].line, 5);
    EXPECT_EQ(e[1].value, "/S /v "); // quotes keep blanks
    // The key ends at the first '=', so "exclude = a=b" keeps "a=b" whole as its value.
    EXPECT_EQ(e[3].value, "a=b");
    // A key with nothing after '=' is an entry with an empty value, not an error.
    EXPECT_EQ(e[4].value, "");

    // Each bad text must be rejected, and its error only has to begin with the given text: rfind
    // at 0 is a starts-with test, so the message may go on past it.
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"out = a\njust words\n", "line 2: expected key = value"},
        {"[other]\n", "line 1: only a [build] section"},
        {"out = a\n[build]\n", "line 2: [build] must come before"},
        {"--out = a\n", "line 1: '--out' is not an option name"},
        {"Out = a\n", "line 1: 'Out' is not an option name"},
        {"run-args = \"open\n", "line 1: unterminated quote"},
        {"out = a\x01\n", "line 1: control character"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(package::ParseBuildFile(b.text, e, error)) << b.text;
        EXPECT_EQ(error.rfind(b.error, 0), 0u) << b.text << " -> " << error;
    }
    // The length 10 is given so that the NUL stays in the string; built from the literal alone, it
    // would end at the NUL and the parser would see only "out = a". Here the whole message must
    // match.
    std::string nul("out = a\0b\n", 10);
    EXPECT_FALSE(package::ParseBuildFile(nul, e, error));
    EXPECT_EQ(error, "line 1: control character");
}

// Adds a release/release.ini whose paths all start with ../, and a .pdb in the payload for its
// exclude to drop. Build starts the tool in elsewhere/, so these paths resolve to the intended
// files only when taken from the build file's folder.
class StubpackBuildFile : public stubpacktest::ToolFixture {
  protected:
    void SetUp() override {
        ToolFixture::SetUp();
        // When the base fixture has skipped the test, nothing more is written.
        if (IsSkipped()) return;
        WriteFile(dir_ / "pay" / "Engine.pdb", "symbols");
        WriteFile(dir_ / "en.txt", "English\ns0=Demo Setup\n");
        WriteFile(dir_ / "release" / "release.ini", "# The release, reviewed like code.\n"
                                                    "[build]\n"
                                                    "stub = ../stub.exe\n"
                                                    "payload = ../pay\n"
                                                    "lang = ../en.txt\n"
                                                    "out = ../out/Setup.exe\n"
                                                    "exclude = *.pdb\n"
                                                    "token = T-77\n"
                                                    "agent-name = Agent.exe\n"
                                                    "hidden = true\n"
                                                    "space-message = yes\n"
                                                    "run-args = \"/S /v\"\n"
                                                    "mtime = 2026-03-01T12:00:00\n"
                                                    "level = 9\n"
                                                    "quiet = true\n");
        // Build changes into elsewhere/, so it has to exist, and out/ is made ahead for out =
        // ../out/Setup.exe.
        fs::create_directories(dir_ / "elsewhere");
        fs::create_directories(dir_ / "out");
    }
    // The tool started in another folder than the build file's.
    CliRun Build(const std::string& args) { return RunTool(args, "cd " + P("elsewhere") + " &&"); }
};

// One build from the file and one from the same options on the command line, written to different
// names, must give byte-equal packages; both fix mtime and level.
TEST_F(StubpackBuildFile, BuildsWhatTheSameCommandLineBuilds) {
    CliRun f = Build("build --config " + P("release/release.ini"));
    ASSERT_EQ(f.code, 0) << f.err;
    // quiet = true from the file leaves stdout empty.
    EXPECT_EQ(f.out, ""); // quiet = true
    CliRun c = Build("build --quiet --stub " + P("stub.exe") + " --payload " + P("pay") +
                     " --lang " + P("en.txt") + " --out " + P("cmd.exe") +
                     " --exclude '*.pdb' --token T-77 --agent-name Agent.exe --hidden"
                     " --space-message --run-args '/S /v' --mtime 2026-03-01T12:00:00 --level 9");
    ASSERT_EQ(c.code, 0) << c.err;
    std::string fromFile = ReadFile(dir_ / "out" / "Setup.exe");
    // Guards the comparison below, which would also pass if both reads came back empty.
    ASSERT_FALSE(fromFile.empty());
    EXPECT_EQ(fromFile, ReadFile(dir_ / "cmd.exe"));
    package::StdFileSource src(P("out/Setup.exe"));
    package::TGFileInfo info(src);
    EXPECT_EQ(info.Token(true), "T-77");
    EXPECT_TRUE(info.RunHidden());
    EXPECT_EQ(info.FilesCount(), 2u); // the .pdb left out
}

// --out, --level, --exclude and --verbose given on top of --config each replace the file's value.
// So out/Setup.exe is never written, the .pdb is packed and listed by the verbose output, and
// inspect shows no compressed entry.
TEST_F(StubpackBuildFile, TheCommandLineOverridesTheFile) {
    CliRun r = Build("build --config " + P("release/release.ini") + " --out " + P("o.exe") +
                     " --level 0 --exclude nothing --verbose");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "Setup.exe"));
    // --verbose wins over quiet = true; the command line's exclude list replaces the file's.
    EXPECT_NE(r.out.find("Engine.pdb"), std::string::npos) << r.out;
    CliRun i = RunTool("inspect --json " + P("o.exe"));
    ASSERT_EQ(i.code, 0);
    // Level 0 stores every entry.
    EXPECT_EQ(i.out.find("\"method\": \"compressed\""), std::string::npos) << i.out;
}

// Each case rewrites release.ini and must end with exit code 2, a message naming release.ini and
// the line at fault where one is given, and no release/o.exe, which is where out = o.exe would
// land.
TEST_F(StubpackBuildFile, MistakesNameTheFileAndLine) {
    struct Case {
        std::string text;
        int code;
        std::string message;
    } cases[] = {
        {"out = o.exe\nleve1 = 9\n", 2, "release.ini:2: 'leve1' is not a build option"},
        {"out = o.exe\nsign-pass = hunter2\n", 2, "use sign-pass-file or sign-pass-env"},
        {"out = o.exe\nhidden = maybe\n", 2, "release.ini:2: hidden takes true or false"},
        {"out = o.exe\nlevel = 9\nlevel = 1\n", 2, "release.ini:3: level is given twice"},
        {"out = o.exe\nconfig = other.ini\n", 2, "'config' is not a build option"},
        {"out = o.exe\n= 9\n", 2, "release.ini: line 2"},
        {"out = o.exe\nlevel = 12\n", 2, "--level needs 0..9"},
    };
    for (const Case& c : cases) {
        // The stub line comes after the case text, so line numbers in the messages count from the
        // case's own first line.
        WriteFile(dir_ / "release" / "release.ini", c.text + "stub = ../stub.exe\n");
        CliRun r = Build("build --config " + P("release/release.ini"));
        EXPECT_EQ(r.code, c.code) << c.text << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "release" / "o.exe")) << c.text;
    }
    // A build file that cannot be read is a failure, exit 1, not a usage error (2) as above; the
    // message holds the file name and the system's error text.
    CliRun missing = Build("build --config " + P("release/none.ini"));
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("none.ini: No such file or directory"), std::string::npos)
        << missing.err;
}

} // namespace
