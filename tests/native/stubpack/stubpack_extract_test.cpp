// stubpack extract writes what the setup would write: entries whose names
// would leave the target folder are skipped, reported and fail the run, and
// the entries around them are written all the same.
#include "core/package/entry.h"
#include "tests/native/package/package_fixtures.h"
#include "tests/native/stubpack/cli_runner.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;
using stubpacktest::ReadFile;
using stubpacktest::WriteFile;

namespace {

// Every path below dir, relative to it.
std::set<std::string> Tree(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(e.path(), dir).string());
    return names;
}

// The names in dir itself.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

class StubpackExtract : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(stubpacktest::Stubpack())) GTEST_SKIP() << "stubpack is not built";
        dir_ = fs::temp_directory_path() / "stubpack_extract_hostile";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(StubpackExtract, HostileNamesAreSkippedAndReportedTheOthersWritten) {
    const char* const kAbsolute = "/stubpack_extract_hostile_abs.txt";
    // Names as stored (a run marker after the last one); what the report shows.
    struct Hostile {
        std::string stored, shown;
    } hostile[] = {
        {"..\\evil.txt", "..\\evil.txt"},
        {"C:\\x.txt", "C:\\x.txt"},
        {std::string("\\") + (kAbsolute + 1), std::string("\\") + (kAbsolute + 1)},
        {"CON", "CON"},
        {"sub\\..\\..\\y", "sub\\..\\..\\y"},
        {"..\\Engine.exe* /S", "..\\Engine.exe"},
    };
    using fixtures::StoredEntry;
    std::string entries = StoredEntry("Engine.exe*", "engine");
    for (size_t i = 0; i < std::size(hostile); ++i) {
        entries += StoredEntry(hostile[i].stored, "bad");
        if (i == 2) entries += StoredEntry("middle.txt", "mid");
    }
    entries += StoredEntry("sub\\second.txt", "two");
    std::string headers = fixtures::Block("\x02\x01"
                                          "English\x01s0=T\x01\x02") +
                          fixtures::Block("|u|d|a|t|0|");
    {
        std::ofstream f(dir_ / "p.exe", std::ios::binary);
        f << fixtures::PartFile(fixtures::StubImage(2048), headers + entries, false, 9);
    }
    // The target lies two levels down so that an escape would land beside it.
    const fs::path target = dir_ / "a" / "b" / "out";
    const std::string errFile = (dir_ / "stderr.txt").string();
    stubpacktest::CliResult r = stubpacktest::ExecErrTo(
        "extract " + (dir_ / "p.exe").string() + " " + target.string(), errFile);
    const std::string err = ReadFile(errFile);

    EXPECT_EQ(r.code, 1) << r.out << err;
    EXPECT_EQ(ReadFile(target / "Engine.exe"), "engine");
    EXPECT_EQ(ReadFile(target / "middle.txt"), "mid");
    EXPECT_EQ(ReadFile(target / "sub" / "second.txt"), "two");
    EXPECT_EQ(Tree(target),
              (std::set<std::string>{"Engine.exe", "middle.txt", "sub", "sub/second.txt"}));
    EXPECT_EQ(Tree(dir_ / "a"),
              (std::set<std::string>{"b", "b/out", "b/out/Engine.exe", "b/out/middle.txt",
                                     "b/out/sub", "b/out/sub/second.txt"}));
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"a", "p.exe", "stderr.txt"}));
    EXPECT_FALSE(fs::exists(kAbsolute));
    // The skipped run entry is not the one reported.
    EXPECT_NE(r.out.find("extracted 3 files"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("run entry: Engine.exe*\n"), std::string::npos) << r.out;
    for (const Hostile& h : hostile)
        EXPECT_NE(err.find("skipped entry '" + package::Printable(h.shown) + "'"),
                  std::string::npos)
            << h.stored << "\n"
            << err;
}

} // namespace
