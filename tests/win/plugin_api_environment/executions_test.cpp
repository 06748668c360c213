// The executions, through their exports.
#include "tests/win/plugin_api_environment/registry_fixtures.h"
#include "tests/win/plugin_api_environment/vetter_dll.h"

#include <string>

namespace {

using namespace vettertest;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// Any attributes count, so an existing directory is reported as existing too.
bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class CurrentDirectory {
  public:
    // GetCurrentDirectoryA takes the size in characters, and sizeof of this char array gives
    // exactly that. The destructor goes back to the saved folder, so a failing expectation inside
    // the scope cannot leave the process elsewhere.
    explicit CurrentDirectory(const std::string& dir) {
        GetCurrentDirectoryA(sizeof saved_, saved_);
        SetCurrentDirectoryA(dir.c_str());
    }
    ~CurrentDirectory() { SetCurrentDirectoryA(saved_); }

  private:
    char saved_[MAX_PATH * 2] = {};
};

// Execution 0 copies source to target byte for byte, including a 1000-character first line, CRLF
// endings, an empty line and a last line without a newline, and returns 1. A missing source (no
// target is created), a target folder that does not exist, and empty or null paths all return 0.
TEST(VetterExecutions, ExtractFileCopiesLinesOrReportsNothingCopied) {
    testsupport::TempDir dir;
    std::string text = std::string(1000, 'x') + "\r\nsecond line\r\n\r\nlast";
    ASSERT_TRUE(WriteWholeFile(dir.file("src.txt"), text));
    EXPECT_EQ(Execution(0, dir.file("src.txt").c_str(), dir.file("dst.txt").c_str()), 1);
    EXPECT_EQ(ReadWholeFile(dir.file("dst.txt")), text);

    EXPECT_EQ(Execution(0, dir.file("missing.txt").c_str(), dir.file("new.txt").c_str()), 0);
    EXPECT_FALSE(Exists(dir.file("new.txt")));
    EXPECT_EQ(Execution(0, dir.file("src.txt").c_str(), dir.file("no\\such\\dst.txt").c_str()), 0);
    EXPECT_EQ(Execution(0, "", dir.file("x.txt").c_str()), 0);
    EXPECT_EQ(Execution(0, dir.file("src.txt").c_str(), ""), 0);
    EXPECT_EQ(Execution(0, nullptr, nullptr), 0);
}

// Execution 1 takes a tools folder and a quoted base folder. A relative tools folder such as
// ".\tools" is resolved against the base. The X64 or X86 template, chosen by this Windows' type,
// is copied to bx.arg in that folder.
TEST(VetterExecutions, CreateBxArgBelowTheBaseFolder) {
    testsupport::TempDir base;
    CreateDirectoryA(base.file("tools").c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(base.file("tools\\X64_bx.arg"), "64-bit args"));
    ASSERT_TRUE(WriteWholeFile(base.file("tools\\X86_bx.arg"), "32-bit args"));
    // The template of this Windows' type is taken.
    const bool x64 = Windows64();
    const std::string own = x64 ? "tools\\X64_bx.arg" : "tools\\X86_bx.arg";
    EXPECT_EQ(Execution(1, ".\\tools", ("\"" + base.path() + "\"").c_str()), 1);
    EXPECT_EQ(ReadWholeFile(base.file("tools\\bx.arg")), x64 ? "64-bit args" : "32-bit args");
    // The chosen template is rewritten so that a second copy can be told apart from the first.
    ASSERT_TRUE(WriteWholeFile(base.file(own), "again"));
    // With an absolute tools folder the second argument is not used, so even a meaningless base
    // still yields the new bx.arg.
    EXPECT_EQ(Execution(1, base.file("tools").c_str(), "C:\\unused"), 1); // absolute target
    EXPECT_EQ(ReadWholeFile(base.file("tools\\bx.arg")), "again");
    // A folder without templates still returns 1. Only an empty folder or a null base returns 0.
    EXPECT_EQ(Execution(1, base.file("nowhere").c_str(), "x"), 1); // copy failures not reported
    EXPECT_EQ(Execution(1, "", "x"), 0);
    EXPECT_EQ(Execution(1, ".\\tools", nullptr), 0);
}

// Execution 2 copies the file matching "*#bx.par" and execution 3 copies rel_note.txt from the
// source folder. With the "<TargetParFilePath>" placeholder or an empty target, each writes into
// the current directory, hence the CurrentDirectory scope. With a real path, that path is taken as
// the file name. A folder without a match returns 0 and creates nothing.
TEST(VetterExecutions, ExtractBxParAndReleaseNotes) {
    testsupport::TempDir source, target;
    ASSERT_TRUE(WriteWholeFile(source.file("A#bx.par"), "parameters"));
    ASSERT_TRUE(WriteWholeFile(source.file("rel_note.txt"), "notes"));
    {
        CurrentDirectory here(target.path());
        EXPECT_EQ(Execution(2, source.path().c_str(), "<TargetParFilePath>"), 1);
        EXPECT_EQ(ReadWholeFile(target.file("bx.par")), "parameters");
        EXPECT_EQ(Execution(3, source.path().c_str(), ""), 1);
        EXPECT_EQ(ReadWholeFile(target.file("rel_note.txt")), "notes");
    }
    EXPECT_EQ(Execution(3, source.path().c_str(), target.file("notes-copy.txt").c_str()), 1);
    EXPECT_EQ(ReadWholeFile(target.file("notes-copy.txt")), "notes"); // a file path, not a folder
    EXPECT_EQ(Execution(2, source.path().c_str(), target.file("p.par").c_str()), 1);
    EXPECT_EQ(ReadWholeFile(target.file("p.par")), "parameters");

    testsupport::TempDir empty;
    EXPECT_EQ(Execution(2, empty.path().c_str(), target.file("none.par").c_str()), 0);
    EXPECT_FALSE(Exists(target.file("none.par")));
    EXPECT_EQ(Execution(3, empty.path().c_str(), target.file("none.txt").c_str()), 0);
    EXPECT_EQ(Execution(2, "", "x"), 0);
}

TEST(VetterExecutions, FindsTheFirstMatch) {
    testsupport::TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.file("only#bx.par"), "p"));
    using FindFn = bool (*)(char*, char*);
    // Gives back only the bare file name of the first match, not the folder, and false when
    // nothing matches.
    auto find = Export<FindFn>("?DLL_FindFirstFile@@YA_NPAD0@Z");
    std::string pattern = dir.file("*#bx.par");
    char name[512] = {};
    ASSERT_TRUE(find(&pattern[0], name));
    EXPECT_STREQ(name, "only#bx.par");
    std::string none = dir.file("*.none");
    EXPECT_FALSE(find(&none[0], name));
}

// The console executions run in vetcheck, a console program of its own, so
// they cannot take the test program's console away.
TEST(VetterExecutions, ConsoleExecutionsAnswerByTheirArguments) {
    testsupport::TempDir dir;
    struct Case {
        const char* args;
        const char* expected;
    } cases[] = {
        {"--exec 4 hello", "run execution 4 = 1"},
        {"--exec 4", "run execution 4 = 0"},
        {"--exec 5 Setup.exe 2.0", "run execution 5 = 1"},
        {"--exec 5 Setup.exe", "run execution 5 = 0"},
    };
    // Each case writes to its own file (out0.txt, out1.txt, …). The outer quotes after cmd /c keep
    // the quoted vetcheck path and redirection together, and 2>&1 captures both streams. Execution
    // 4 needs one argument and execution 5 needs two to return 1.
    int i = 0;
    for (const Case& c : cases) {
        std::string out = dir.file("out" + std::to_string(i++) + ".txt");
        std::string cmd = "cmd /c \"\"" + testsupport::DistDir() + "\\vetcheck.exe\" " + c.args +
                          " > \"" + out + "\" 2>&1\"";
        testsupport::RunAndWait(cmd);
        EXPECT_NE(ReadWholeFile(out).find(c.expected), std::string::npos)
            << c.args << ": " << ReadWholeFile(out);
    }
}

} // namespace
