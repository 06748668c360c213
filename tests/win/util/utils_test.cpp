// The message-pumping wait, timing, error texts, entry points by name, the
// shell, window helpers and the command-line reader of a real process.
#include "stub/util/paths.h"
#include "stub/util/utils.h"
#include "tests/support/wine_test_support.h"
#include "tests/win/util/probes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Counts the messages CountingProc handles; each test zeroes it before posting.
int g_handled = 0;

// Counts WM_USER + 1 and WM_TIMER and returns 0 for both; every other message goes to
// DefWindowProcA, so windows are created and destroyed normally.
LRESULT CALLBACK CountingProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER + 1) {
        ++g_handled;
        return 0;
    }
    if (msg == WM_TIMER) {
        ++g_handled;
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// Owns one window of the counting class, which may have an owner window, and destroys it on
// destruction; hwnd_ stays null if creation failed, and the tests assert against that.
class TestWindow {
  public:
    TestWindow(HWND owner = nullptr, const char* text = "") {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = CountingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "UtilsTestWindow";
        RegisterClassA(&wc); // a second registration fails harmlessly
        hwnd_ = CreateWindowExA(0, "UtilsTestWindow", text, WS_OVERLAPPED, 0, 0, 50, 50, owner,
                                nullptr, wc.hInstance, nullptr);
    }
    ~TestWindow() {
        if (hwnd_) DestroyWindow(hwnd_);
    }
    HWND get() const { return hwnd_; }

  private:
    HWND hwnd_ = nullptr;
};

TEST(UtilsWait, WaitPumpingDispatchesWhileItWaits) {
    TestWindow w;
    ASSERT_NE(w.get(), nullptr);
    g_handled = 0;
    for (int i = 0; i < 3; ++i)
        PostMessageA(w.get(), WM_USER + 1, 0, 0);
    // At 20 ms, the timer could tick about 15 times in the 300 ms wait; only five ticks are
    // required, which leaves room for coarse timers.
    SetTimer(w.get(), 1, 20, nullptr);
    const int64_t start = TickMs();
    WaitPumping(0, 300);
    const int64_t took = TickMs() - start;
    KillTimer(w.get(), 1);
    // The wait must last its full length even while messages keep arriving, and the upper bound
    // catches a wait that overruns.
    EXPECT_GE(took, 300);
    EXPECT_LT(took, 2000);
    // Three posted messages and several timer ticks were handled during the wait.
    EXPECT_GE(g_handled, 3 + 5);
}

TEST(UtilsWait, WaitReturnsWhenNoMessagesComeAndKeepsAQuit) {
    const int64_t start = TickMs();
    // With no messages arriving, the wait still lasts the full 60 ms.
    WaitPumping(5, 60);
    EXPECT_GE(TickMs() - start, 60);
    // The waitquit probe posts a quit with code 5 and then waits; the child exits with 5 only if
    // that quit is still in the queue after WaitPumping returns.
    const std::string cmd = probes::ProbeCommand(probes::SelfPath(), "waitquit", "");
    EXPECT_EQ(testsupport::RunAndWait(cmd, 20000), 5);
}

TEST(UtilsWait, TickMsFollowsTheClock) {
    const int64_t a = TickMs();
    Sleep(50);
    const int64_t b = TickMs();
    // 45 allows for clock granularity below the 50 ms slept, and 1000 catches a value in the wrong
    // unit.
    EXPECT_GE(b - a, 45);
    EXPECT_LT(b - a, 1000);
}

// Loops of short passes dispatch by time: not on every pass, and not later
// than the interval.
TEST(UtilsWait, PumpWhenDueDispatchesOnlyOnceTheIntervalHasPassed) {
    TestWindow w;
    ASSERT_NE(w.get(), nullptr);
    g_handled = 0;
    // As the test expects, PumpMessages(0) dispatches what is queued and starts the interval, so
    // the PumpMessagesWhenDue call right after it must not dispatch the posted message.
    PumpMessages(0);
    PostMessageA(w.get(), WM_USER + 1, 0, 0);
    PumpMessagesWhenDue();
    EXPECT_EQ(g_handled, 0) << "dispatched again at once";
    // Once more than kPumpIntervalMs has passed, the next call dispatches the one posted message.
    Sleep(kPumpIntervalMs + 20);
    PumpMessagesWhenDue();
    EXPECT_EQ(g_handled, 1);
}

// Upper-cases in place with CharUpperBuffA so that paths compare without regard to case; empty
// text is returned as it is.
std::string Upper(std::string s) {
    if (!s.empty()) CharUpperBuffA(&s[0], static_cast<DWORD>(s.size()));
    return s;
}

// Disabled so that it runs only in the child started below, from a copy of the program that has a
// file named winmm.dll beside it.
TEST(UtilsTimer, DISABLED_RaiseInThisProcess) {
    RaisedTimerResolution timer;
    EXPECT_TRUE(timer.Raised());
}

// The multimedia timer library comes from the system folder: a file of its
// name beside the program, preferred by the loader, is not loaded.
TEST(UtilsTimer, ResolutionIsRaisedThroughTheSystemFoldersLibraryOnly) {
    char system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    {
        // While the object lives, the resolution is raised, and the winmm.dll in this process must
        // come from the system folder: its path must start with the system folder's, compared in
        // upper case.
        RaisedTimerResolution timer;
        EXPECT_TRUE(timer.Raised());
        char loaded[MAX_PATH] = {};
        ASSERT_GT(GetModuleFileNameA(GetModuleHandleA("winmm.dll"), loaded, MAX_PATH), 0u);
        EXPECT_EQ(Upper(loaded).rfind(Upper(system), 0), 0u) << loaded;
    }
    // STUB_DIST names the build output that holds planted.dll, and the current folder is tried
    // without it; if no such DLL exists, the rest is skipped.
    const char* dist = std::getenv("STUB_DIST");
    const std::string planted = std::string(dist ? dist : ".") + "\\planted\\planted.dll";
    if (GetFileAttributesA(planted.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no planted DLL built at " << planted;
    testsupport::TempDir dir;
    const std::string copy = dir.file("timer_copy.exe");
    ASSERT_TRUE(CopyFileA(testsupport::OwnPath().c_str(), copy.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(planted.c_str(), dir.file("winmm.dll").c_str(), FALSE));
    // Under Wine, WINEDLLOVERRIDES prefers a native winmm, so a load by plain name would take the
    // file beside the copy. PLANTED_MARKER_DIR points at the temp folder, and winmm.dll.loaded
    // appearing there counts as the planted file having been loaded.
    SetEnvironmentVariableA("WINEDLLOVERRIDES", "winmm=n,b");
    SetEnvironmentVariableA("PLANTED_MARKER_DIR", dir.path().c_str());
    // The copy runs only the disabled test, so exit code 0 means the resolution was raised in the
    // child too.
    const long code = testsupport::RunAndWait(
        "\"" + copy + "\" --gtest_also_run_disabled_tests --gtest_filter=UtilsTimer.DISABLED_*");
    // Both variables are cleared before any check, so later tests do not inherit them even when a
    // check fails.
    SetEnvironmentVariableA("WINEDLLOVERRIDES", nullptr);
    SetEnvironmentVariableA("PLANTED_MARKER_DIR", nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(GetFileAttributesA(dir.file("winmm.dll.loaded").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the planted winmm.dll was loaded";
}

TEST(UtilsErrors, ErrorTextsAreNeverEmpty) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    const std::string text = win::LastErrorText();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, win::ErrorText(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '.');
    // A code with no system message gives "Error" and the code in decimal, and 0x2FFFFFFF is
    // 805306367.
    EXPECT_EQ(win::ErrorText(0x2FFFFFFF), "Error 805306367");
}

TEST(UtilsLoadProc, PresentAndAbsentEntryPoints) {
    using TickFn = DWORD(WINAPI*)();
    auto tick = win::LoadProc<TickFn>("kernel32.dll", "GetTickCount");
    ASSERT_NE(tick, nullptr);
    EXPECT_GT(tick(), 0u);
    EXPECT_EQ(win::LoadProc<TickFn>("kernel32.dll", "NoSuchEntryPoint"), nullptr);
    EXPECT_EQ(win::LoadProc<TickFn>("no_such_library_x.dll", "GetTickCount"), nullptr);
    // A null library name gives null as well.
    EXPECT_EQ(win::LoadProc<TickFn>(nullptr, "GetTickCount"), nullptr);

    // This overload keeps the library loaded in module while the pointer is in use; after a
    // failure, module is left empty.
    win::Module module;
    using LenFn = int(WINAPI*)(LPCSTR);
    auto len = win::LoadProc<LenFn>("kernel32.dll", "lstrlenA", module);
    ASSERT_NE(len, nullptr);
    EXPECT_TRUE(module);
    EXPECT_EQ(len("abcd"), 4);
    EXPECT_EQ(win::LoadProc<LenFn>("kernel32.dll", "NoSuchEntryPoint", module), nullptr);
    EXPECT_FALSE(module);
}

TEST(UtilsShell, ShellOpenRunsTheFileAndFailsForAMissingOne) {
    testsupport::TempDir dir;
    const std::string mark = dir.file("shell.txt");
    // The marker is polled for up to 200 waits of 50 ms, 10 seconds in all, so the test does not
    // rely on cmd.exe having finished when ShellOpen returns.
    EXPECT_TRUE(ShellOpen("cmd.exe", "/c echo ok> \"" + mark + "\"", SW_HIDE));
    for (int i = 0; i < 200 && GetFileAttributesA(mark.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        WaitPumping(0, 50);
    EXPECT_NE(GetFileAttributesA(mark.c_str()), INVALID_FILE_ATTRIBUTES);
    // A missing program gives false.
    EXPECT_FALSE(ShellOpen(dir.file("missing.exe"), "", SW_HIDE));
}

TEST(UtilsWindows, TextClassAndOwnerChain) {
    // A null window gives empty text, an empty class and a null owner.
    EXPECT_EQ(WindowTextOf(nullptr), "");
    EXPECT_EQ(WindowClassOf(nullptr), "");
    EXPECT_EQ(TopOwner(nullptr), nullptr);
    TestWindow top(nullptr, "Top window");
    TestWindow middle(top.get(), "");
    TestWindow bottom(middle.get(), "Bottom");
    ASSERT_NE(bottom.get(), nullptr);
    EXPECT_EQ(WindowTextOf(top.get()), "Top window");
    EXPECT_EQ(WindowTextOf(middle.get()), "");
    EXPECT_EQ(WindowClassOf(bottom.get()), "UtilsTestWindow");
    // TopOwner follows the owners from bottom through middle up to top, and a window with no owner
    // is its own top owner.
    EXPECT_EQ(TopOwner(bottom.get()), top.get());
    EXPECT_EQ(TopOwner(top.get()), top.get());
}

TEST(UtilsScreen, DpiScaleAndCentring) {
    const int dpi = ScreenDpiY();
    EXPECT_GT(dpi, 0);
    // The value is taken at 72 per inch: 72 scales to the full dpi, such as 96 at 96 dpi, and 9
    // scales to MulDiv(9, dpi, 72), which is 12 at 96 dpi.
    EXPECT_EQ(ScaleByDpi(72), dpi);
    EXPECT_EQ(ScaleByDpi(9), MulDiv(9, dpi, 72));
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    POINT p = CenterInWorkArea(101, 51);
    // Centring halves with integer division: with a work area 1920 wide starting at 0, a width of
    // 101 gives x = (1920 - 101) / 2 = 909.
    EXPECT_EQ(p.x, work.left + (work.right - work.left - 101) / 2);
    EXPECT_EQ(p.y, work.top + (work.bottom - work.top - 51) / 2);
    // Wider than the work area: the left edge goes left of it.
    EXPECT_LT(CenterInWorkArea(work.right - work.left + 200, 10).x, work.left);
}

TEST(UtilsLocale, DecimalSeparatorIsOneVisibleByte) {
    const char sep = LocaleDecimalSeparator();
    // Above 0x20 means the separator is neither a control byte nor a blank.
    EXPECT_GT(static_cast<unsigned char>(sep), 0x20);
}

// Splits on newlines with getline; a final newline adds no empty line, so the probe's nine
// newline-ended lines come back as nine.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(UtilsCommandLine, OptionsOfARealProcess) {
    testsupport::TempDir dir;
    const std::string out = dir.file("cmdline.txt");
    // /sleepx comes before /SleepX=99, so both the case-insensitive match and the first-wins rule
    // show. /Empty= has no value, /Name's value has a blank in it, and -dash is followed by a
    // plain word.
    const std::string args =
        "/sleepx=30 /Out=" + out + " /Empty= /Name=two words /SleepX=99 -dash=5 word1";
    ASSERT_EQ(testsupport::RunAndWait(probes::ProbeCommand(probes::SelfPath(), "cmdline", args)),
              0);
    const std::vector<std::string> lines = Lines(testsupport::ReadWholeFile(out));
    // There is one line for each answer CmdlineProbe writes, in the order it writes them.
    ASSERT_EQ(lines.size(), 9u);
    // The tail starts after the program's path, so it begins with the probe option itself.
    EXPECT_EQ(lines[0], "--util-probe=cmdline " + args);
    EXPECT_EQ(lines[1], "30"); // names compare case-insensitively, the first one wins
    EXPECT_EQ(lines[2], "30");
    EXPECT_EQ(lines[3], ""); // present with no value: empty, not the default
    EXPECT_EQ(lines[4], "default");
    EXPECT_EQ(lines[5], "two words");
    EXPECT_EQ(lines[6], "7");       // not a number
    EXPECT_EQ(lines[7], "5 word1"); // a value runs up to the next option
    // 10 is the two HasCmdWord answers: word1 is present, while word, which is only a prefix of
    // it, is not.
    EXPECT_EQ(lines[8], "10");
}

TEST(UtilsCommandLine, TailOfThisProcessHasNoProgramName) {
    const std::string tail = CommandTail();
    // In this process too, the tail leaves out the program's name.
    EXPECT_EQ(tail.find(ExePath(true) + ".exe"), std::string::npos);
    EXPECT_EQ(GetCmdValue("/NoSuchOption", "d"), "d");
    EXPECT_EQ(GetCmdValue("", "d"), "d");
    // An empty option name and a bare double slash give the default instead of matching anything.
    EXPECT_EQ(GetCmdValue("//", "d"), "d");
    EXPECT_EQ(GetCmdInt("/NoSuchOption", -3), -3);
    EXPECT_FALSE(HasCmdWord(""));
}

} // namespace
