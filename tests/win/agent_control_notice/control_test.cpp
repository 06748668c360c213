/*
 * Exercises agentproc::ControlDispatch and OnControlMessage, the numeric interface through which
 * another program reads and sets the agent's descriptor values, override slots and check state.
 * Each test starts from a reset stub state, an override list with all eight slots at 255, and
 * descriptor files whose values differ, so each result traces back to one key. Reads return the
 * value, writes return 0, and the unknown code 99 returns 0. Registering a peer window through a
 * message makes the agent post status messages to that peer until TearDown clears it.
 */
#include "tests/win/agent_check_cycle/agent_files.h"

#include "stub/agent/agentproc.h"
#include "stub/agent/descriptors.h"
#include "stub/agent/stubau.h"
#include "stub/control/progress.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using agenttest::DescriptorFiles;

constexpr char kItem[] = "wt_agent2.setup.info";

class Control : public ::testing::Test {
  protected:
    void SetUp() override {
        stubau::ResetState();
        // TearDown applies the same list, so override changes made by one test never reach the
        // next.
        agent::ApplyOverrideList("|255|255|255|255|255|255|255|255|");
        files = std::make_unique<DescriptorFiles>(kItem);
        DescriptorFiles::Base("OriginalSetup", "VersionOriginal", "4");
        DescriptorFiles::Update("NewSetup", "VersionNew", "7");
        DescriptorFiles::Base("OriginalSetup", "ProbeSecondsInterval", "3600");
        DescriptorFiles::Base("OriginalSetup", "ReAskSecondsInterval", "86400");
    }
    void TearDown() override {
        // Drops any peer a test registered, whose window that test has already destroyed, so later
        // relays post nothing.
        SetRelayPeer(nullptr, 0);
        agent::ApplyOverrideList("|255|255|255|255|255|255|255|255|");
        stubau::ResetState();
        files.reset();
    }
    std::unique_ptr<DescriptorFiles> files;
};

TEST_F(Control, ReadsGiveTheDescriptorsAndState) {
    stubau::State().AgentState = 3;
    // Code to expected value: 4 reads VersionOriginal (4), 5 reads VersionNew (7), 7 reads the
    // AgentState set above (3), and 8 and 9 read the probe and re-ask intervals. Codes 10, 11, 6
    // and the unknown 99 give 0 here.
    const std::pair<int, int32_t> cases[] = {{4, 4},  {5, 7},  {7, 3}, {8, 3600}, {9, 86400},
                                             {10, 0}, {11, 0}, {6, 0}, {99, 0}};
    for (auto [code, expected] : cases)
        EXPECT_EQ(agentproc::ControlDispatch(code, 0), expected) << code;
}

TEST_F(Control, WritesGoToTheBaseDescriptorWithCompanions) {
    // Codes 12 to 15 write ProbeSecondsInterval, ReAskSecondsInterval, ProbeSecondsLast and
    // ReAskSecondsLast of the base descriptor, as the reads below confirm.
    EXPECT_EQ(agentproc::ControlDispatch(12, 120), 0);
    EXPECT_EQ(agentproc::ControlDispatch(13, 240), 0);
    // A negative 32-bit value is stored sign-extended.
    EXPECT_EQ(agentproc::ControlDispatch(14, 0xFFFFFFFFLL), 0);
    // The argument is the low 32 bits of 3900000000, which as int32 is 3900000000 - 4294967296 =
    // -394967296, the value ReAskSecondsLast reads back.
    EXPECT_EQ(agentproc::ControlDispatch(15, 3900000000LL & 0xFFFFFFFF), 0);
    EXPECT_EQ(agent::original::ProbeSecondsInterval(), 120);
    EXPECT_EQ(agent::original::ReAskSecondsInterval(), 240);
    EXPECT_EQ(agent::original::ProbeSecondsLast(), -1);
    EXPECT_EQ(agent::original::ReAskSecondsLast(), static_cast<int32_t>(3900000000LL));
    // Code 8 reads back the interval written through code 12, and code 10 reads back the -1
    // written through code 14.
    EXPECT_EQ(agentproc::ControlDispatch(8, 0), 120);
    EXPECT_EQ(agentproc::ControlDispatch(10, 0), -1);
}

TEST_F(Control, OverridesKeepTheLowByte) {
    // Codes 20 to 25 each set one slot in order, 20 the first and 25 the sixth, and the last two
    // slots keep 255.
    const char* expected[] = {"|1|255|255|255|255|255|255|255|", "|1|1|255|255|255|255|255|255|",
                              "|1|1|1|255|255|255|255|255|",     "|1|1|1|1|255|255|255|255|",
                              "|1|1|1|1|1|255|255|255|",         "|1|1|1|1|1|1|255|255|"};
    for (int code = 20; code <= 25; ++code) {
        // 0x101 is 257, and only its low byte, 1, is stored.
        EXPECT_EQ(agentproc::ControlDispatch(code, 0x101), 0);
        EXPECT_EQ(agent::MakeOverrideList(), expected[code - 20]) << code;
    }
    // Code 23 sets the fourth slot to 0. Even after the update descriptor says BackgroundUpdate=1,
    // info::BackgroundUpdate stays false, and ConfirmBeforeCheck reads true.
    agentproc::ControlDispatch(23, 0);
    EXPECT_FALSE(agent::info::BackgroundUpdate());
    DescriptorFiles::Update("NewSetup", "BackgroundUpdate", "1");
    EXPECT_FALSE(agent::info::BackgroundUpdate());
    EXPECT_TRUE(agent::ConfirmBeforeCheck());
}

TEST_F(Control, CountdownForcedCheckAndDescriptorOnly) {
    stubau::AgentStateData& s = stubau::State();
    // Code 30 stores its argument as StopCountdown, the same effect kShutDownMsg has below.
    EXPECT_EQ(agentproc::ControlDispatch(30, 5), 0);
    EXPECT_EQ(s.StopCountdown, 5);
    s.TimerCount = -20;
    // Code 31 sets ForceCheck. With argument 1, a TimerCount of -20 becomes 1 and CheckMode is 0.
    agentproc::ControlDispatch(31, 1);
    EXPECT_TRUE(s.ForceCheck);
    EXPECT_EQ(s.TimerCount, 1);
    EXPECT_EQ(s.CheckMode, 0);
    s.TimerCount = 9;
    // With argument 2 and TimerCount already 9, the count is left as it is and CheckMode becomes
    // 2.
    agentproc::ControlDispatch(31, 2);
    EXPECT_EQ(s.TimerCount, 9);
    EXPECT_EQ(s.CheckMode, 2);
    // Code 32 sets JustDownloadInfo.
    agentproc::ControlDispatch(32, 0);
    EXPECT_TRUE(s.JustDownloadInfo);
}

// A message-only peer window that collects what the agent posts to it.
TEST_F(Control, RegistrationIsAnsweredWith50And51) {
    // Created on this thread, so messages posted to it land in this thread's queue, and
    // PeekMessage below drains them without a message loop.
    HWND peer =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(peer, nullptr);
    // Only the value matters: it is never used as a window and comes back as the lParam of message
    // 50.
    HWND agentWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x4242));
    constexpr UINT kPeerMsg = WM_APP + 7;

    // No peer is registered yet, so this relay posts nothing; otherwise the expected list would
    // hold an extra entry.
    RelayMessage(relay::kFileDownload, relay::kBefore); // before registration: nothing
    // kLocalMsg registers wParam as the peer window and lParam as the message id to post with.
    EXPECT_EQ(agentproc::OnControlMessage(agentWindow, agentproc::kLocalMsg,
                                          reinterpret_cast<WPARAM>(peer), kPeerMsg),
              0);
    RelayMessage(relay::kUpdateRun, relay::kAfter);

    std::vector<std::pair<WPARAM, LPARAM>> got;
    MSG msg;
    // Takes only kPeerMsg on the peer, in posting order.
    while (PeekMessageA(&msg, peer, kPeerMsg, kPeerMsg, PM_REMOVE))
        got.emplace_back(msg.wParam, msg.lParam);
    // Message 50 carries the agent window's handle and 51 carries 1125, both answering the
    // registration; 42 with 2 comes from the relay after it.
    const std::vector<std::pair<WPARAM, LPARAM>> expected = {
        {50, reinterpret_cast<LPARAM>(agentWindow)}, {51, 1125}, {42, 2}};
    EXPECT_EQ(got, expected);

    // The other two messages reach the state and the dispatcher.
    EXPECT_EQ(agentproc::OnControlMessage(agentWindow, agentproc::kShutDownMsg, 3, 0), 0);
    EXPECT_EQ(stubau::State().StopCountdown, 3);
    // kAgentMsg passes wParam to ControlDispatch as the code, so 5 reads VersionNew, 7.
    EXPECT_EQ(agentproc::OnControlMessage(agentWindow, agentproc::kAgentMsg, 5, 0), 7);
    DestroyWindow(peer);
}

} // namespace
