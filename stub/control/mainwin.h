#pragma once
// The main window: a small hidden-at-start top-level window with the status
// text and two progress bars. It is the stub's clock (timer 1, one second),
// its single-instance marker (the class name) and the endpoint of the agent's
// control messages. Every event goes to the flow it runs.
#include "core/package/tgfileinfo.h"
#include "stub/control/window_flow.h"

#include <windows.h>

#include <string>

namespace mainwin {

constexpr int kWidth = 492;
constexpr int kHeight = 110;
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerPeriodMs = 1000;
constexpr char kIconName[] = "MainIcon";
constexpr int kIconLeft = 18;
constexpr int kIconTop = 20;

// Child control rectangles in client pixels.
struct ControlRect {
    int left, top, width, height;
};
constexpr ControlRect kStatusRect{70, 20, 340, 18};
constexpr int kStatusLeftRtl = 122;
constexpr ControlRect kMainBarRect{70, 38, 392, 13};
constexpr ControlRect kActivityRect{416, 20, 46, 13};
constexpr int kActivityLeftRtl = 70;

constexpr char kStatusFontName[] = "Tahoma";
constexpr int kStatusFontHeight = -11;

// The agent's control messages from other processes.
constexpr UINT kMsgControl = WM_USER + 99;
constexpr UINT kMsgRegister = WM_USER + 100;
constexpr UINT kMsgQuery = WM_USER + 101;

// "/SleepX=": the agent's first check comes v + 1 ticks later.
constexpr char kSleepOption[] = "/SleepX=";

// Registers the class, creates the hidden window, runs its message loop until
// the window is destroyed or the quit message arrives, then cleans up. The
// title and fonts come from `package` (the running executable's); `package`
// and `flow` must outlive the call. Returns false when the window could not
// be made.
bool RunMainWindow(const std::string& className, const package::TGFileInfo& package,
                   WindowFlow& flow);

// Null outside RunMainWindow.
HWND MainWindow();
HWND StatusControl();
HWND MainBar();
HWND ActivityBar();

void ShowMainWindow(bool show);
void ShowActivityBar(bool show);
void StopMainTimer();

// The status text with a new font of `points` at the screen's vertical dpi;
// charsets 177 and 178 make it right-aligned with right-to-left reading.
void SetStatusText(const std::string& text, const std::string& fontName, int charset, int points);

// The WM_CLOSE handler: true when the close goes on to destroy the window
// (the run's close request was already set); otherwise it only sets it.
bool CloseMainWindow();
// The WM_DESTROY handler: the close request, the flow's clean-up, the end
// of the loop.
void DestroyMainWindow();

} // namespace mainwin
