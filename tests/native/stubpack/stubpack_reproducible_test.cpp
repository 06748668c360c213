// Reproducible builds: with SOURCE_DATE_EPOCH or --mtime, two copies of one
// tree with different file times, built in different time zones and with
// different thread counts, give the same bytes.
#include "tests/native/stubpack/cli_runner.h"
#include "tests/native/stubpack/tool_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using stubpacktest::CliRun;
using stubpacktest::ReadFile;
using stubpacktest::RunTool;
using stubpacktest::WriteFile;

namespace {

class StubpackReproducible : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(stubpacktest::Stubpack())) GTEST_SKIP() << "stubpack is not built";
        dir_ = fs::temp_directory_path() / "stubpack_reproducible";
        fs::remove_all(dir_);
        WriteFile(dir_ / "stub.exe", stubpacktest::SyntheticStub());
        std::string text;
        for (int i = 0; text.size() < 3000000; ++i)
            text += "record " + std::to_string(i * 7 % 1009) + "\n";
        // Two checkouts of one tree, their files touched at different times.
        for (const char* copy : {"one", "two"}) {
            WriteFile(dir_ / copy / "Engine.exe", "engine");
            WriteFile(dir_ / copy / "data" / "log.txt", text);
        }
        auto now = fs::file_time_type::clock::now();
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "two"))
            fs::last_write_time(e.path(), now - std::chrono::hours(24 * 400 + 5));
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Build(const std::string& copy, const std::string& out, const std::string& env,
                      const std::string& more) {
        CliRun r =
            RunTool("build --quiet --token T-1 --download-token D-2 --stub " +
                        (dir_ / "stub.exe").string() + " --payload " + (dir_ / copy).string() +
                        " --out " + (dir_ / out).string() + " " + more,
                    env);
        EXPECT_EQ(r.code, 0) << r.err;
        return ReadFile(dir_ / out);
    }
    fs::path dir_;
};

TEST_F(StubpackReproducible, SameTreeSameBytesWhateverTheTimesZoneAndThreads) {
    const std::string a =
        Build("one", "a.exe", "SOURCE_DATE_EPOCH=1700000000 TZ=UTC", "--threads 1");
    const std::string b =
        Build("two", "b.exe", "SOURCE_DATE_EPOCH=1700000000 TZ=Asia/Kolkata", "--threads 2");
    const std::string c =
        Build("two", "c.exe", "TZ=America/New_York", "--mtime 2023-11-14T22:13:20Z");
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "SOURCE_DATE_EPOCH with other file times, zone and threads";
    EXPECT_TRUE(a == c) << "--mtime naming the same moment";
    // Every entry carries that moment as UTC wall-clock time.
    CliRun i = RunTool("inspect " + (dir_ / "b.exe").string());
    EXPECT_NE(i.out.find("2023-11-14 22:13:20  Engine.exe"), std::string::npos) << i.out;
    EXPECT_NE(i.out.find("2023-11-14 22:13:20  data\\log.txt"), std::string::npos) << i.out;
    // Without a build time the file times go in, so the two copies differ.
    EXPECT_FALSE(Build("one", "d.exe", "TZ=UTC", "") == Build("two", "e.exe", "TZ=UTC", ""));
    CliRun bad = RunTool("build --mtime yesterday --stub x --out y");
    EXPECT_EQ(bad.code, 2);
}

} // namespace
