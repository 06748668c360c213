// A setup ended by TerminateProcess in the middle of its extraction, then run
// again: the second run extracts everything, starts the engine, passes its
// exit code on and removes its setup folder, the killed run's included.
#include "tests/win/setup/setup_driver.h"

#include "tests/support/wine_test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using namespace setuptest;

// Enough files that the extraction takes a while to catch.
constexpr int kFiles = 3000;

size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    return n;
}

TEST(KilledExtraction, TheNextRunOfTheSameSetupWorks) {
    testsupport::TempDir dir;
    const std::string pay = dir.file("pay");
    MakePayload(pay);
    const std::string many = pay + "\\many";
    CreateDirectoryA(many.c_str(), nullptr);
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(testsupport::WriteWholeFile(many + "\\f" + std::to_string(i) + ".txt",
                                                std::string(2000 + i % 97, char('a' + i % 26))));
    const std::string exe = dir.file("Setup.exe");
    const std::string record = dir.file("record.txt");
    ASSERT_TRUE(Pack(pay, exe, ""));
    GiveOwnTime(exe);
    const std::string folder = SetupFolderOf(exe);
    const Env env = {{"STANDIN_ENGINE_RECORD", record}};

    // Killed once some files, but not all, are out.
    size_t outAtKill = 0;
    StubRun killed = RunStub("\"" + exe + "\"", env, nullptr, 60000, [&](DWORD pid) {
        const size_t out = FilesIn(folder + "\\many");
        if (outAtKill || out == 0) return;
        outAtKill = out;
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (!process) return;
        TerminateProcess(process, 9);
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
    });
    ASSERT_GT(outAtKill, 0u) << "the extraction was not caught";
    EXPECT_LT(outAtKill, size_t{kFiles}) << "the extraction was over before the kill";
    EXPECT_EQ(killed.exitCode, 9);
    EXPECT_FALSE(Exists(record)) << "the engine ran";
    EXPECT_TRUE(Exists(folder)) << "the killed run removed its folder";

    StubRun again = RunStub("\"" + exe + "\"", env, nullptr);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.boxes.empty());
    const Record rec = ReadRecord(record);
    ASSERT_FALSE(rec.empty()) << "the engine did not run";
    EXPECT_EQ(rec.at("CommandLine").find(folder + "\\Engine.exe"), 0u) << rec.at("CommandLine");
    EXPECT_TRUE(GoneWithin(folder, 5000)) << folder;
    EXPECT_FALSE(Exists(folder + "_1"));
}

} // namespace
