#include "stub/util/utils.h"

#include "core/util/cmdline.h"
#include "core/util/numbers.h"
#include "core/util/text.h"
#include "stub/util/console.h"
#include "stub/util/paths.h"
#include "win/loader.h"

#include <shellapi.h>

#include <exception>
#include <vector>

int64_t TickMs() {
    static const double factor = [] {
        LARGE_INTEGER f;
        if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0) return 0.0;
        return 1000.0 / static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    if (factor == 0.0 || !QueryPerformanceCounter(&c)) return static_cast<int64_t>(GetTickCount());
    return static_cast<int64_t>(static_cast<double>(c.QuadPart) * factor);
}

namespace {
// Tick of the last dispatch; wraps harmlessly, only differences are used.
DWORD g_lastPumpTick = 0;

constexpr UINT kTimerPeriodMs = 1;
// Not one Windows always takes from the system folder: see LoadSystemLibrary.
constexpr char kMultimediaLibrary[] = "winmm.dll";
} // namespace

void PumpMessagesWhenDue() {
    if (GetTickCount() - g_lastPumpTick >= kPumpIntervalMs) PumpMessages(0);
}

RaisedTimerResolution::RaisedTimerResolution() {
    // Looked up once, and the library stays loaded: loaded and freed at every
    // transfer, its detach leaves handles behind (twelve each time under
    // Wine), which an agent running for years would pile up.
    static const auto begin = win::LoadProc<PeriodFn>(kMultimediaLibrary, "timeBeginPeriod");
    static const auto end = win::LoadProc<PeriodFn>(kMultimediaLibrary, "timeEndPeriod");
    end_ = end;
    raised_ = begin != nullptr && end != nullptr && begin(kTimerPeriodMs) == 0;
}

RaisedTimerResolution::~RaisedTimerResolution() {
    if (raised_) end_(kTimerPeriodMs);
}

void PumpMessages(int ms) {
    g_lastPumpTick = GetTickCount();
    bool quit = false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit belongs to the outer message loop: put it back.
            PostQuitMessage(static_cast<int>(msg.wParam));
            quit = true;
            break;
        }
        try {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } catch (const std::exception& e) {
            utilout::Line(ExceptionLine("YieldX", "", e.what()));
        } catch (...) {
            utilout::Line(ExceptionLine("YieldX", "", "unknown exception"));
        }
    }
    if (ms <= 0) return;
    if (quit) {
        // A pending quit wakes every queue wait at once.
        Sleep(static_cast<DWORD>(ms));
        return;
    }
    // Sleeping on the queue (not Sleep) counts as input-idle for a WinExec
    // that started this program, and wakes early for new messages.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms), QS_ALLINPUT);
}

void WaitPumping(int step, int ms) {
    step = WaitPumpingStep(step, ms);
    const int64_t end = TickMs() + ms;
    do {
        const int64_t left = end - TickMs();
        PumpMessages(left < step ? static_cast<int>(left < 0 ? 0 : left) : step);
    } while (TickMs() < end);
}

bool ShellOpen(const std::string& file, const std::string& parameters, int showMode) {
    HINSTANCE r =
        ShellExecuteA(GetDesktopWindow(), nullptr, file.c_str(),
                      parameters.empty() ? nullptr : parameters.c_str(), nullptr, showMode);
    return reinterpret_cast<INT_PTR>(r) > 32;
}

std::string WindowTextOf(HWND window) {
    if (window == nullptr) return std::string();
    int n = GetWindowTextLengthA(window);
    if (n <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    int got = GetWindowTextA(window, buffer.data(), n + 1);
    return std::string(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

std::string WindowClassOf(HWND window) {
    if (window == nullptr) return std::string();
    char name[257] = {}; // class names are at most 256 bytes
    int n = GetClassNameA(window, name, sizeof name);
    return std::string(name, n > 0 ? static_cast<size_t>(n) : 0);
}

HWND TopOwner(HWND window) {
    HWND top = window;
    while (top != nullptr) {
        HWND owner = GetWindow(top, GW_OWNER);
        if (owner == nullptr) break;
        top = owner;
    }
    return top;
}

int ScreenDpiY() {
    static const int dpi = [] {
        HDC dc = GetDC(nullptr);
        int v = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
        if (dc != nullptr) ReleaseDC(nullptr, dc);
        return v > 0 ? v : 96;
    }();
    return dpi;
}

int ScaleByDpi(int points) {
    return MulDiv(points, ScreenDpiY(), 72);
}

POINT CenterInWorkArea(int width, int height) {
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    POINT p;
    p.x = work.left + (work.right - work.left - width) / 2;
    p.y = work.top + (work.bottom - work.top - height) / 2;
    return p;
}

char LocaleDecimalSeparator() {
    char sep[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, sizeof sep) >= 2) return sep[0];
    return '.';
}

std::string CommandTail() {
    const char* raw = GetCommandLineA();
    return CommandTailOf(raw != nullptr ? raw : "", ExePath(false));
}

std::string GetCmdValue(const std::string& name, const std::string& def) {
    return GetCmdValueOf(CommandTail(), name, def);
}

int64_t GetCmdInt(const std::string& name, int64_t def) {
    return GetCmdIntOf(CommandTail(), name, def);
}

bool HasCmdWord(const std::string& word) {
    return HasCmdWordOf(CommandTail(), word);
}
