/*
 * Tests the agent's update decision helpers: offer text assembly, the confirmation and finish
 * prompts, parsing of shut-down methods, the running state after a shut-down, the notice text
 * field, and the notice window's font and layout arithmetic.
 */
#include "core/agent/update_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace agent;

// OfferText joins the first text to one of four tails chosen by the pair (confirmInstall, force).
// WithProgramName replaces every PROG_NAME and leaves text without it untouched.
TEST(UpdateRules, OfferTextPicksTheSecondPart) {
    const OfferTexts t{"A-PROG_NAME ", "s12", "s13", "s18", "s19"};
    struct Case {
        bool confirmInstall, force;
        const char* tail;
    };
    const Case cases[] = {
        {false, false, "s12"}, {true, false, "s13"}, {false, true, "s18"}, {true, true, "s19"}};
    for (const Case& c : cases)
        EXPECT_EQ(OfferText(t, c.confirmInstall, c.force), std::string("A-PROG_NAME ") + c.tail);
    EXPECT_EQ(WithProgramName("PROG_NAME and PROG_NAME", "Tool"), "Tool and Tool");
    EXPECT_EQ(WithProgramName("none", "Tool"), "none");
}

TEST(UpdateRules, ConfirmationAndFinish) {
    // The force flag alone shows nothing; a user-requested check asks nothing.
    EXPECT_EQ(ConfirmationOf(false, true, 0), Confirmation::None);
    EXPECT_EQ(ConfirmationOf(false, false, 0), Confirmation::None);
    // With the first argument true, the second picks Ask or Inform. A third argument of 1
    // suppresses the prompt, while 2 behaves like 0.
    EXPECT_EQ(ConfirmationOf(true, false, 0), Confirmation::Ask);
    EXPECT_EQ(ConfirmationOf(true, true, 0), Confirmation::Inform);
    EXPECT_EQ(ConfirmationOf(true, false, 1), Confirmation::None);
    EXPECT_EQ(ConfirmationOf(true, false, 2), Confirmation::Ask);

    // A false first argument shows nothing. Otherwise a false fourth argument gives Inform, and a
    // true fourth argument gives AskRestart only when the second is also true.
    EXPECT_EQ(FinishOf(false, true, 1, true), Finish::None);
    EXPECT_EQ(FinishOf(true, false, 0, true), Finish::None);
    EXPECT_EQ(FinishOf(true, true, 0, false), Finish::Inform);
    EXPECT_EQ(FinishOf(true, false, 1, false), Finish::Inform);
    EXPECT_EQ(FinishOf(true, true, 0, true), Finish::AskRestart);
}

// Matching is exact, including case and leading spaces; anything else, even empty, is Other. Only
// DontShutDown skips the wait.
TEST(UpdateRules, ShutDownMethodsCompareExactly) {
    struct Case {
        const char* value;
        ShutDownMethod method;
        bool waits;
    };
    const Case cases[] = {
        {"Issue a Message Box", ShutDownMethod::AskUser, true},
        {"Using WM_CLOSE", ShutDownMethod::WmClose, true},
        {"Using WM_QUIT", ShutDownMethod::WmQuit, true},
        {"Using Terminate Process", ShutDownMethod::Terminate, true},
        {"Don't Shut Down", ShutDownMethod::DontShutDown, false},
        {"using wm_close", ShutDownMethod::Other, true},
        {" Using WM_CLOSE", ShutDownMethod::Other, true},
        {"", ShutDownMethod::Other, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShutDownMethodOf(c.value), c.method) << c.value;
        EXPECT_EQ(WaitsAfterShutDown(ShutDownMethodOf(c.value)), c.waits) << c.value;
    }
}

// Only kWasRunning paired with false becomes kEndedByShutDown; every other pair keeps its state.
TEST(UpdateRules, RunningState) {
    EXPECT_EQ(RunningStateAfterShutDown(kNotRunning, false), kNotRunning);
    EXPECT_EQ(RunningStateAfterShutDown(kNotRunning, true), kNotRunning);
    EXPECT_EQ(RunningStateAfterShutDown(kWasRunning, true), kWasRunning);
    EXPECT_EQ(RunningStateAfterShutDown(kWasRunning, false), kEndedByShutDown);
}

// The fifth field is everything after the fourth '|', later separators included, so "|||||" yields
// "|". With fewer than four separators the text is empty.
TEST(UpdateRules, NoticeTextIsTheFifthField) {
    struct Case {
        const char* content;
        const char* text;
    };
    const Case cases[] = {
        {"x|tok|a|b|Hello", "Hello"},
        {"x|tok|a|b|one | two | three", "one | two | three"},
        {"|||||", "|"},
        {"x|tok|a|b|", ""},
        {"x|tok|a|b", ""},
        {"no separators", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoticeText(c.content), c.text) << c.content;
}

TEST(UpdateRules, NoticeFontsAndLayout) {
    // Tahoma and an empty face both fall back to Verdana; other faces are kept.
    EXPECT_EQ(NoticeTextFace("Tahoma"), "Verdana");
    EXPECT_EQ(NoticeTextFace(""), "Verdana");
    EXPECT_EQ(NoticeTextFace("Arial"), "Arial");

    // For a 400 by 300 client: text starts at x 3 with width 397 and height 300 - 43 = 257. The
    // line sits at 257, and the 160 by 25 button is centred at (400 - 160) / 2 = 120, with its top
    // at 257 + 10 = 267.
    NoticeLayout with = NoticeLayoutFor(400, 300, true);
    EXPECT_EQ(with.text.left, 3);
    EXPECT_EQ(with.text.top, 0);
    EXPECT_EQ(with.text.width, 397);
    EXPECT_EQ(with.text.height, 257);
    EXPECT_EQ(with.button.left, 120);
    EXPECT_EQ(with.button.top, 267);
    EXPECT_EQ(with.button.width, 160);
    EXPECT_EQ(with.button.height, 25);
    EXPECT_EQ(with.lineY, 257);

    // Without a button the text keeps the full height, the width is still the client width minus
    // 3, and lineY is -1.
    NoticeLayout without = NoticeLayoutFor(401, 300, false);
    EXPECT_EQ(without.text.height, 300);
    EXPECT_EQ(without.text.width, 398);
    EXPECT_EQ(without.button.width, 0);
    EXPECT_EQ(without.lineY, -1);
    // A client narrower than the button: the half is truncated toward zero.
    EXPECT_EQ(NoticeLayoutFor(101, 50, true).button.left, -29);
}

} // namespace
