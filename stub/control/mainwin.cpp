/*
 * Runs the stub's main window and routes its messages to the WindowFlow given to RunMainWindow.
 * RunMainWindow stores the package and flow in the file's state, registers the class and creates
 * the window hidden. It then pumps messages until DestroyMainWindow sets the destroyed flag or the
 * loop gets a quit. WM_CREATE builds the status text, the two progress bars and the one-second
 * timer, and each tick goes to the flow's Tick. Closing takes two steps through the shared abort
 * request. After the loop the state is cleared, so the accessors return null outside a run.
 */
#include "stub/control/mainwin.h"

#include "core/lang/langstrings.h"
#include "stub/control/progress.h"
#include "stub/control/trace.h"
#include "stub/lang/langstrings.h"
#include "stub/ui/kdebug.h"
#include "stub/ui/kmsgbox.h"
#include "stub/util/abort_request.h"
#include "stub/util/utils.h"
#include "win/handles.h"

#include <commctrl.h>

namespace mainwin {
namespace {

// package and flow point at RunMainWindow's arguments and are valid only during that call;
// statusFont owns the status control's current font.
struct State {
    WindowFlow* flow = nullptr;
    const package::TGFileInfo* package = nullptr;
    HWND window = nullptr;
    HWND status = nullptr;
    HWND mainBar = nullptr;
    HWND activityBar = nullptr;
    win::GdiObject statusFont;
    bool destroyed = false;
};

State& S() {
    static State state;
    return state;
}

// Before RunMainWindow stores a package, the default charset is used.
int PackageCharset() {
    return S().package ? LangCharset(*S().package) : lang::kDefaultCharset;
}

HWND MakeChild(HWND parent, const char* cls, DWORD style, int left, const ControlRect& r) {
    return CreateWindowExA(0, cls, "", style, left, r.top, r.width, r.height, parent, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

void CreateControls(HWND window) {
    // With a right-to-left charset the status text and activity bar swap sides: the status starts
    // at 122 and the activity bar at 70 instead of 416.
    const bool rtl = lang::IsRightToLeftCharset(PackageCharset());
    State& s = S();
    s.status = MakeChild(window, "Static", WS_CHILD | WS_VISIBLE,
                         rtl ? kStatusLeftRtl : kStatusRect.left, kStatusRect);
    s.mainBar =
        MakeChild(window, PROGRESS_CLASSA, WS_CHILD | WS_VISIBLE, kMainBarRect.left, kMainBarRect);
    s.activityBar = MakeChild(window, PROGRESS_CLASSA, WS_CHILD,
                              rtl ? kActivityLeftRtl : kActivityRect.left, kActivityRect);
    // The progress code draws on these handles until the loop ends and resets them to null.
    SetProgressBars(s.mainBar, s.activityBar);
    // The timer starts with the window, so the flow gets a tick every 1000 ms from the first
    // second on.
    SetTimer(window, kTimerId, kTimerPeriodMs, nullptr);
    // The state keeps the font, because the control uses it but does not delete it.
    s.statusFont.reset(CreateFontA(kStatusFontHeight, 0, 0, 0, FW_DONTCARE, 0, 0, 0, 0, 0, 0, 0, 0,
                                   kStatusFontName));
    if (s.status && s.statusFont)
        SendMessageA(s.status, WM_SETFONT, reinterpret_cast<WPARAM>(s.statusFont.get()), FALSE);
}

void Paint(HWND window) {
    // Validation is left to default processing, so no BeginPaint here.
    HDC dc = GetDC(window);
    if (!dc) return;
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    if (HICON icon = LoadIconA(GetModuleHandleA(nullptr), kIconName))
        DrawIcon(dc, kIconLeft, kIconTop, icon);
    ReleaseDC(window, dc);
}

LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    switch (message) {
    case WM_CREATE:
        CreateControls(window);
        break;
    case WM_PAINT:
        Paint(window);
        break;
    case WM_CLOSE:
        // Returning 0 skips DefWindowProc, which would destroy the window, so the first close
        // leaves it open.
        if (!CloseMainWindow()) return 0;
        break;
    case WM_DESTROY:
        ConsoleLine("- wm_Destroy -");
        DestroyMainWindow();
        break;
    // GetMessage returns 0 for a quit and RunLoop stops without dispatching it, so this case only
    // sees a quit that reaches the procedure another way.
    case WM_QUIT:
        ConsoleLine("- wm_Quit -");
        DestroyMainWindow();
        break;
    case WM_TIMER:
        if (s.flow) s.flow->Tick(window);
        break;
    case kMsgControl:
    case kMsgRegister:
    case kMsgQuery: {
        // Without a flow every control message answers 0.
        const LRESULT r = s.flow ? s.flow->ControlMessage(window, message, wParam, lParam) : 0;
        // For the query the flow's value is the reply; for the other two the default procedure
        // still runs, but its result is dropped.
        if (message == kMsgQuery) return r;
        DefWindowProcA(window, message, wParam, lParam);
        return r;
    }
    default: {
        const UINT autoPlay = AutoPlayCancelMsg();
        // Answering 1 to the registered AutoPlay cancel message asks the shell to cancel AutoPlay;
        // a result of 0 from AutoPlayCancelMsg means no such message, so the case is skipped.
        if (autoPlay != 0 && message == autoPlay) return 1;
        break;
    }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return HandleMessage(window, message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind through the system's dispatcher.
        return 0;
    }
}

void RunLoop() {
    MSG msg;
    // The flag is tested before each wait, so the loop ends right after the dispatch that
    // destroyed the window, even before the posted quit is fetched; a GetMessage error (-1) also
    // ends it.
    while (!S().destroyed) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace

bool RunMainWindow(const std::string& className, const package::TGFileInfo& package,
                   WindowFlow& flow) {
    State& s = S();
    s.package = &package;
    s.flow = &flow;
    s.destroyed = false;
    HINSTANCE instance = GetModuleHandleA(nullptr);

    const int64_t sleep = GetCmdInt(kSleepOption, -1);
    // "/SleepX=5" gives DelayFirstTick(5); an absent option yields -1, and values above INT32_MAX
    // are ignored.
    if (sleep >= 0 && sleep <= INT32_MAX) flow.DelayFirstTick(int(sleep));

    INITCOMMONCONTROLSEX icc = {};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_PROGRESS_CLASS;
    // The progress class must be registered before WM_CREATE makes the two bars.
    InitCommonControlsEx(&icc);

    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, kIconName);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = className.c_str();
    // Only a class this call registered is unregistered at the end.
    const bool registered = RegisterClassA(&wc) != 0;

    const POINT at = CenterInWorkArea(kWidth, kHeight);
    // The first language lookup of the process: it fixes the language entry.
    const std::string title = GetLangString(package, lang::kTitle);
    s.window = CreateWindowExA(0, className.c_str(), title.c_str(),
                               WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, at.x, at.y, kWidth,
                               kHeight, nullptr, nullptr, instance, nullptr);
    SetMsgBoxFont(LangFontName(package), LangFontSize(package), LangCharset(package));

    const bool created = s.window != nullptr;
    if (created) {
        // The window starts hidden; the flow shows it through ShowMainWindow.
        ShowWindow(s.window, SW_HIDE);
        RunLoop();
    }

    if (s.window && IsWindow(s.window)) {
        // The loop ended on a quit message with the window still up.
        KillTimer(s.window, kTimerId);
        DestroyWindow(s.window);
    }
    // The quit posted by DestroyMainWindow() has done its work once the loop
    // is over; left in the queue it would end the thread's next modal loop.
    MSG quit;
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    // From here on any work still running sees the close request, before the flow's LoopEnded and
    // the relayed end of the loop.
    SetAbortRequested(true);
    flow.LoopEnded();
    RelayMessage(relay::kLoopEnded, 0);

    SetProgressBars(nullptr, nullptr);
    // Cleared so that MainWindow and the other accessors return null after the run.
    s.window = s.status = s.mainBar = s.activityBar = nullptr;
    s.statusFont.reset();
    s.package = nullptr;
    s.flow = nullptr;
    if (registered) UnregisterClassA(className.c_str(), instance);
    return created;
}

HWND MainWindow() {
    return S().window;
}
HWND StatusControl() {
    return S().status;
}
HWND MainBar() {
    return S().mainBar;
}
HWND ActivityBar() {
    return S().activityBar;
}

void ShowMainWindow(bool show) {
    if (S().window) ShowWindow(S().window, show ? SW_SHOW : SW_HIDE);
}

void ShowActivityBar(bool show) {
    if (S().activityBar) ShowWindow(S().activityBar, show ? SW_SHOW : SW_HIDE);
}

void StopMainTimer() {
    if (S().window) KillTimer(S().window, kTimerId);
}

void SetStatusText(const std::string& text, const std::string& fontName, int charset, int points) {
    State& s = S();
    if (!s.status) return;
    // Both styles are rewritten on every call, so a later left-to-right charset undoes the right
    // alignment that 177 or 178 set.
    if (lang::IsRightToLeftCharset(charset)) {
        SetWindowLongPtrA(s.status, GWL_EXSTYLE, WS_EX_RTLREADING);
        SetWindowLongPtrA(s.status, GWL_STYLE, WS_CHILD | WS_VISIBLE | SS_RIGHT);
    } else {
        SetWindowLongPtrA(s.status, GWL_EXSTYLE, 0);
        SetWindowLongPtrA(s.status, GWL_STYLE, WS_CHILD | WS_VISIBLE);
    }
    // A negative height asks for that character height; the charset is masked to the one byte
    // CreateFontA takes.
    win::GdiObject font(CreateFontA(-ScaleByDpi(points), 0, 0, 0, 0, 0, 0, 0, DWORD(charset & 0xFF),
                                    0, 0, 0, 0, fontName.c_str()));
    if (font) {
        SendMessageA(s.status, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
        // The control no longer uses the old font, so it can go now.
        s.statusFont = std::move(font);
    }
    SetWindowTextA(s.status, text.c_str());
}

bool CloseMainWindow() {
    TraceLine(".. CloseMainWindow() - Start");
    // A close during long work arrives re-entrantly: the first one only asks
    // the work to stop, the second one closes.
    const bool goOn = AbortRequested();
    // The return is the flag's value from before this call: false on the first close, true on any
    // later one.
    SetAbortRequested(true);
    TraceLine(".. CloseMainWindow() - End");
    return goOn;
}

void DestroyMainWindow() {
    TraceLine(".. DestroyMainWindow() - Start");
    State& s = S();
    // Set before the flow's clean-up so that running work stops; the posted quit and the destroyed
    // flag then both end RunLoop.
    SetAbortRequested(true);
    if (s.flow) s.flow->WindowDestroyed();
    PostQuitMessage(0);
    s.destroyed = true;
    TraceLine(".. DestroyMainWindow() - End");
}

} // namespace mainwin
