#pragma once
// A temporary folder with a synthetic stub and a small payload, for the tests
// that run the stubpack tool.
#include "tests/native/stubpack/cli_runner.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace stubpacktest {

// MZ, PE at 256, 248..255 zero: what the writer needs of a stub.
inline std::string SyntheticStub() {
    std::string stub(2048, '\0');
    stub[0] = 'M', stub[1] = 'Z', stub[256] = 'P', stub[257] = 'E';
    return stub;
}

// An empty folder under the system's temporary folder named after prefix and
// the running test.
inline std::filesystem::path FreshTestDir(const std::string& prefix) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    return dir;
}

class ToolFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(Stubpack())) GTEST_SKIP() << "stubpack is not built";
        dir_ = stubpacktest::FreshTestDir("stubpack_");
        WriteFile(dir_ / "stub.exe", SyntheticStub());
        WriteFile(dir_ / "pay" / "Engine.exe", "engine bytes");
        WriteFile(dir_ / "pay" / "data" / "Vetter.dll", std::string(5000, 'v'));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string P(const std::string& rel) const { return (dir_ / rel).string(); }
    // A package of the payload at rel.
    void Package(const std::string& rel) {
        CliRun r = RunTool("build --quiet --stub " + P("stub.exe") + " --payload " + P("pay") +
                           " --out " + P(rel));
        ASSERT_EQ(r.code, 0) << r.err;
    }
    std::filesystem::path dir_;
};

} // namespace stubpacktest
