// The plain agent's processes with the real stub.exe: one copy for two
// starts, "/STOP=0", and failures that leave the product and version alone.
#include "agent_folder.h"
#include "tests/win/setup/setup_driver.h"

#include <gtest/gtest.h>

namespace {

using namespace agentfolder;

TEST(AgentLifecycle, TwoStartsMakeOneCopyAndStopZeroEndsItAtTheNextTick) {
    AgentFolder f;
    ASSERT_TRUE(f.InstallAgent());
    EXPECT_EQ(f.RunAgent(""), 0);
    HWND copy = WaitForCopyWindow(15000);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(f.RunAgent(""), 0);
    Sleep(2000);
    EXPECT_EQ(CopyWindows().size(), 1u);
    EXPECT_EQ(Count(f.Trace(), "Create X_ File "), 1u) << f.Trace();
    EXPECT_TRUE(IsWindow(copy));

    // The second start's options still reach the running copy.
    const DWORD sent = GetTickCount();
    EXPECT_EQ(f.RunAgent(" /STOP=0"), 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(copy); }, 5000));
    EXPECT_LT(GetTickCount() - sent, 4000u) << "not at the next tick";
    EXPECT_TRUE(WaitFor([&] { return !Exists(f.copy); }, 10000));
    EXPECT_TRUE(Exists(f.agentExe));
    EXPECT_NE(f.Trace().find("PostProcessMessage(wm_ShutDown) to: " + f.copy), std::string::npos);
}

TEST(AgentLifecycle, ATestRequestWithNoCopyRunningStartsOneThatChecksAndEnds) {
    AgentFolder f;
    ASSERT_TRUE(f.InstallAgent());
    // The source offers the version already installed: checked, nothing to do.
    Ini(f.info, "NewSetup", "VersionNew", "1");
    Ini(f.info, "NewSetup", "Stamp", "1");
    const DWORD sent = GetTickCount();
    EXPECT_EQ(f.RunAgent(" /TEST=1"), 0);
    HWND copy = WaitForCopyWindow(15000);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(copy); }, 20000));
    const DWORD ended = GetTickCount() - sent;
    const std::string trace = f.Trace();
    EXPECT_NE(trace.find("AU_PerformUpdateCycle (1)"), std::string::npos) << trace;
    EXPECT_NE(trace.find("GetOkToPerformAU = "), std::string::npos) << "no check: " << trace;
    // A tick a second: the check, then three idle ticks.
    EXPECT_GE(ended, 2500u);
    EXPECT_LT(ended, 15000u);
    EXPECT_TRUE(WaitFor([&] { return !Exists(f.copy); }, 10000));
}

// A copy started for a user's request asks, installs and restarts the
// product, but does not hand over to a fresh copy: its countdown is running,
// so it ends at its third idle tick.
TEST(AgentLifecycle, AUserRequestWithNoCopyRunningInstallsAndEndsWithoutHandOver) {
    AgentFolder f;
    ASSERT_TRUE(f.InstallAgent());
    ASSERT_TRUE(f.OfferUpdate(kToken));
    Ini(f.base, "AutoUpdate", "s22", "Look for a new version");
    Ini(f.base, "AutoUpdate", "s16", "Updated.");
    ASSERT_TRUE(f.StartProduct());
    EXPECT_EQ(f.RunAgent(" /TEST=2"), 0);
    HWND copy = WaitForCopyWindow(15000);
    ASSERT_NE(copy, nullptr);
    DWORD process = 0;
    GetWindowThreadProcessId(copy, &process);

    std::vector<std::string> texts;
    setuptest::NewBoxes shown(process);
    EXPECT_TRUE(WaitFor(
        [&] {
            const setuptest::Box box = shown.Next();
            if (box.window && box.Press("Yes")) texts.push_back(box.text);
            return !IsWindow(copy);
        },
        60000))
        << f.Trace();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("Look for a new version"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("Updated."), std::string::npos) << texts[1];
    EXPECT_EQ(IniText(f.base, "OriginalSetup", "VersionOriginal"), "2");
    EXPECT_TRUE(WaitFor(
        [&] { return Count(testsupport::ReadWholeFile(f.productRecord), "start") == 2; }, 5000));
    const std::string trace = f.Trace();
    EXPECT_NE(trace.find("PerformAutoUpdate() - END    Result=TRUE"), std::string::npos) << trace;
    EXPECT_NE(trace.find(".. ReStartAutoUpdateExe() - End"), std::string::npos) << trace;
    EXPECT_EQ(trace.find(".. WinExec - "), std::string::npos) << "handed over: " << trace;
    EXPECT_TRUE(WaitFor([&] { return !Exists(f.copy); }, 10000));
    EXPECT_TRUE(CopyWindows().empty());
}

// Starts the check with the product running; answers one error box when
// expectBox, and waits until the update attempt ends.
void CheckAndFail(AgentFolder& f, bool expectBox) {
    ASSERT_TRUE(f.StartProduct());
    EXPECT_EQ(f.RunAgent(""), 0);
    HWND copy = WaitForCopyWindow(15000);
    ASSERT_NE(copy, nullptr);
    DWORD process = 0;
    GetWindowThreadProcessId(copy, &process);
    EXPECT_EQ(f.RunAgent(" /TEST=1"), 0);
    // The box may still be building when first seen: click until it goes.
    bool sawBox = false;
    EXPECT_TRUE(WaitFor(
        [&] {
            sawBox = AnswerBoxesOf(process) || sawBox;
            return f.Trace().find("PerformAutoUpdate() - END    Result=FALSE") != std::string::npos;
        },
        40000))
        << f.Trace();
    EXPECT_EQ(sawBox, expectBox);
    Sleep(1500);
    EXPECT_TRUE(f.ProductRunning());
    EXPECT_EQ(IniText(f.base, "OriginalSetup", "VersionOriginal"), "1");
    EXPECT_EQ(Count(testsupport::ReadWholeFile(f.productRecord), "start"), 1u);
    EXPECT_FALSE(Exists(f.app + "\\Update.exe"));
    EXPECT_FALSE(Exists(f.engineRecord)) << "setup ran";
    EXPECT_TRUE(IsWindow(copy)) << "the copy keeps running";
}

TEST(AgentFailure, FailedDownloadLeavesProductRunningAndVersionUnchanged) {
    AgentFolder f;
    ASSERT_TRUE(f.InstallAgent());
    ASSERT_TRUE(f.OfferUpdate(kToken));
    // Listed with the right size, but nobody may read it: the check passes
    // and the download fails.
    HANDLE lock = CreateFileA((f.src + "\\Update.exe").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    CheckAndFail(f, false);
    CloseHandle(lock);
    EXPECT_NE(f.Trace().find("GetOkToPerformAU = 6"), std::string::npos) << f.Trace();
}

TEST(AgentFailure, WrongTokenLeavesProductRunningAndVersionUnchanged) {
    AgentFolder f;
    ASSERT_TRUE(f.InstallAgent());
    ASSERT_TRUE(f.OfferUpdate("Someone-Else"));
    CheckAndFail(f, true);
    EXPECT_NE(f.Trace().find("Bad Secret Token!"), std::string::npos) << f.Trace();
}

} // namespace
