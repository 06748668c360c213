// The payload names stubpack build accepts: no two paths that Windows would
// take for one wherever they stand, symlinks only where they stay inside the
// payload folder and do not loop, dot-files only when asked.
#include "tests/native/stubpack/cli_runner.h"
#include "tests/native/stubpack/tool_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using stubpacktest::CliRun;
using stubpacktest::ReadFile;
using stubpacktest::RunTool;
using stubpacktest::WriteFile;

namespace {

// Every file below dir, relative, with "/".
std::set<std::string> Files(const fs::path& dir) {
    // Walks dir recursively and keeps regular files only, so folders are not listed; it throws if
    // dir does not exist.
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) names.insert(fs::relative(e.path(), dir).generic_string());
    return names;
}

// Each Build first deletes the previous p.exe and extraction. After a failing build, the absence
// of p.exe then shows that nothing was written.
class StubpackNames : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(stubpacktest::Stubpack())) GTEST_SKIP() << "stubpack is not built";
        dir_ = stubpacktest::FreshTestDir("stubpack_names_");
        WriteFile(dir_ / "stub.exe", stubpacktest::SyntheticStub());
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Pay(const std::string& rel) { return dir_ / "pay" / rel; }
    CliRun Build(const std::string& more = "") {
        fs::remove_all(dir_ / "x");
        fs::remove(dir_ / "p.exe");
        return RunTool("build --quiet --stub " + (dir_ / "stub.exe").string() + " --payload " +
                       Pay("").string() + " --out " + (dir_ / "p.exe").string() + " " + more);
    }
    // Extracts p.exe into x and lists the result. A failing extract is recorded as a test failure,
    // but the list is still returned.
    std::set<std::string> Extracted() {
        CliRun r = RunTool("extract " + (dir_ / "p.exe").string() + " " + (dir_ / "x").string());
        EXPECT_EQ(r.code, 0) << r.err;
        return Files(dir_ / "x");
    }
    fs::path dir_;
};

// Each case replaces the whole payload, writing each path with its own name as content. The build
// must exit 1, name both clashing paths and the kind of clash, and write no p.exe. In the third
// case a/B is a folder, since it holds x.txt, while a/b is a file.
TEST_F(StubpackNames, PathsWindowsWouldTakeForOneAreRefusedWhereverTheyStand) {
    struct Case {
        std::vector<std::string> files;
        std::string first, second, message;
    } cases[] = {
        // Not next to each other in sorted order: good.txt lies between.
        {{"Readme.TXT", "good.txt", "readme.txt"}, "Readme.TXT", "readme.txt", "only in case"},
        {{"Docs/a.txt", "b.txt", "docs/c.txt"}, "Docs", "docs", "only in case"},
        {{"a/B/x.txt", "a/a.txt", "a/b"}, "a/B", "a/b", "a file and a folder"},
        {{"deep/er/Same.dat", "deep/er/other/z", "deep/er/same.DAT"},
         "deep/er/Same.dat",
         "deep/er/same.DAT",
         "only in case"},
    };
    for (const Case& c : cases) {
        fs::remove_all(Pay(""));
        for (const std::string& f : c.files)
            WriteFile(Pay(f), f);
        CliRun r = Build();
        EXPECT_EQ(r.code, 1) << c.first;
        EXPECT_NE(r.err.find(c.first), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.second), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "p.exe"));
    }
}

TEST_F(StubpackNames, SymlinksArePackedAsTheirTargetsWhileTheyStayInside) {
    WriteFile(Pay("inner/f.txt"), "inner file");
    WriteFile(dir_ / "elsewhere" / "secret.txt", "outside");
    // The link target is relative, so it resolves from the link's own folder inside pay.
    fs::create_symlink("inner/f.txt", Pay("file-link.txt"));
    fs::create_directory_symlink("inner", Pay("alias"));
    CliRun ok = Build();
    ASSERT_EQ(ok.code, 0) << ok.err;
    // A folder link is walked like a folder: alias/f.txt comes out as a regular file next to
    // inner/f.txt, and the file link carries its target's content.
    EXPECT_EQ(Extracted(), (std::set<std::string>{"alias/f.txt", "file-link.txt", "inner/f.txt"}));
    EXPECT_EQ(ReadFile(dir_ / "x" / "file-link.txt"), "inner file");

    struct Case {
        std::string link;
        std::function<void()> make;
        std::string message;
    } cases[] = {
        {"out", [&] { fs::create_directory_symlink(dir_ / "elsewhere", Pay("out")); },
         "leads out of the payload folder"},
        {"inner/loop", [&] { fs::create_directory_symlink("..", Pay("inner/loop")); },
         "loops back"},
        {"dangling", [&] { fs::create_symlink("no-such-file", Pay("dangling")); },
         "points to nothing"},
    };
    // Each bad link is added to the otherwise good tree and must make the build fail with its
    // message. It is removed again before the next case.
    for (const Case& c : cases) {
        c.make();
        CliRun r = Build();
        EXPECT_EQ(r.code, 1) << c.link;
        // Named by its path (the loop is met first through "alias").
        std::string name = fs::path(c.link).filename().string();
        // Requiring a slash before the name and a space after it matches the link as a whole path
        // component, not as part of a longer name.
        EXPECT_NE(r.err.find("/" + name + " "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A link error must not be reported as a clash of names that differ only in case.
        EXPECT_EQ(r.err.find("case"), std::string::npos) << r.err;
        fs::remove(Pay(c.link));
    }
}

// By default .env and everything under .git are left out; --dot-files packs both.
TEST_F(StubpackNames, DotFilesOnlyWhenAsked) {
    WriteFile(Pay("app.exe"), "app");
    WriteFile(Pay(".env"), "TOKEN=1");
    WriteFile(Pay(".git/config"), "[core]");
    ASSERT_EQ(Build().code, 0);
    EXPECT_EQ(Extracted(), (std::set<std::string>{"app.exe"}));
    ASSERT_EQ(Build("--dot-files").code, 0);
    EXPECT_EQ(Extracted(), (std::set<std::string>{".env", ".git/config", "app.exe"}));
}

} // namespace
