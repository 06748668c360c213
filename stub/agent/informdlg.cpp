/*
 * Shows a notice from the update source in a small window with read-only Rich Edit text and, when
 * an address is given, a button that opens that address. ShowInformDialog chooses the path: empty
 * text just opens the address, otherwise RunNoticeWindow builds the window and runs its own
 * message loop until the window is destroyed. The window procedure reaches the notice's state
 * through g_notice, which is set only while RunNoticeWindow runs, so a second notice is refused
 * meanwhile. PerformAutoInform downloads the notice file, turns it into text and, once shown,
 * records the new version as the original one.
 */
#include "stub/agent/informdlg.h"

#include "core/agent/update_rules.h"
#include "core/net/http_url.h"
#include "core/package/entry.h"
#include "core/util/numbers.h"
#include "core/util/regtext.h"
#include "core/util/text.h"
#include "stub/agent/descriptors.h"
#include "stub/agent/stubau.h"
#include "stub/control/mainwin.h"
#include "stub/control/progress.h"
#include "stub/control/trace.h"
#include "stub/ui/kdebug.h"
#include "stub/util/files.h"
#include "stub/util/paths.h"
#include "stub/util/utils.h"
#include "win/handles.h"
#include "win/loader.h"

#include <richedit.h>

namespace {

constexpr int kButtonId = 1;
constexpr DWORD kRequestResizeMask = 0x40000; // ENM_REQUESTRESIZE

// When set through SetAddressOpener, OpenAddress hands web addresses to this instead of the shell.
std::function<void(const std::string&)> g_open;

// The one notice window's state.
struct Notice {
    std::string address;
    win::GdiObject textFont;
    win::GdiObject buttonFont;
    HWND window = nullptr;
    HWND text = nullptr;
    HWND button = nullptr;
    // Set by WM_DESTROY; the message loop in RunNoticeWindow stops as soon as it sees it.
    bool ended = false;
};
// Points to the Notice local to RunNoticeWindow while it runs and is null otherwise; HandleMessage
// falls back to DefWindowProcA while it is null.
Notice* g_notice = nullptr;

// Prefixes the current process id so lines from several agent processes can be told apart.
void Debug(const std::string& text) {
    ConsoleLine(std::to_string(GetCurrentProcessId()) + text);
}

// Keeps what follows the last backslash, slash or colon: "C:\\a\\b.txt" gives "b.txt", "C:x" gives
// "x", and a name with none of them comes back whole.
std::string FileNamePart(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void OpenAddress(const std::string& address) {
    // The notice comes from the network: only a web page may be opened, never
    // a program or a file through the shell.
    if (!IsWebAddress(address)) {
        Debug(" ==== notice address not opened: " + package::Printable(address));
        return;
    }
    // With an opener installed, the shell is never called.
    if (g_open) return g_open(address);
    ShellOpen(address, "", SW_SHOW);
}

// Only height, charset and face are chosen; width, weight and style arguments stay zero so GDI
// picks defaults. The caller owns the returned font, which the Notice keeps in a GdiObject.
HFONT MakeFont(int height, int charset, const std::string& face) {
    return CreateFontA(height, 0, 0, 0, 0, 0, 0, 0, static_cast<DWORD>(charset), 0, 0, 0, 32,
                       face.c_str());
}

// Uses the same NoticeLayoutFor rule as creation and painting, so controls and the painted strip
// stay aligned after a resize; the button area is reserved only when there is an address.
void Layout(const Notice& n, int width, int height) {
    const agent::NoticeLayout l = agent::NoticeLayoutFor(width, height, !n.address.empty());
    if (n.text)
        SetWindowPos(n.text, nullptr, l.text.left, l.text.top, l.text.width, l.text.height,
                     SWP_NOZORDER | SWP_SHOWWINDOW);
    if (n.button)
        SetWindowPos(n.button, nullptr, l.button.left, l.button.top, l.button.width,
                     l.button.height, SWP_NOZORDER | SWP_SHOWWINDOW);
}

// With an address, draws a one-pixel dark line at lineY and fills everything below it with the
// button face colour, giving the button its strip; without one the whole client area gets the
// window colour.
void Paint(HWND window, const Notice& n) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    if (!n.address.empty()) {
        const agent::NoticeLayout l = agent::NoticeLayoutFor(client.right, client.bottom, true);
        win::GdiObject pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW)));
        HGDIOBJ old = SelectObject(dc, pen.get());
        MoveToEx(dc, 0, l.lineY, nullptr);
        LineTo(dc, client.right, l.lineY);
        SelectObject(dc, old);
        // Starts one pixel below the line so the fill does not paint over it.
        RECT face = {0, l.lineY + 1, client.right, client.bottom};
        FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    }
    EndPaint(window, &ps);
}

LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Notice* n = g_notice;
    if (n == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY:
        n->ended = true;
        break;
    case WM_SIZE:
        // In WM_SIZE the low and high words of lParam are the new client width and height.
        Layout(*n, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        Paint(window, *n);
        return 0;
    case WM_COMMAND:
        // Only a command from the button control itself acts; the window then closes itself by
        // posting WM_CLOSE, whose default handling destroys it and so sets ended.
        if (n->button != nullptr && reinterpret_cast<HWND>(lParam) == n->button) {
            OpenAddress(n->address);
            PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return HandleMessage(window, message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind through the system's dispatcher.
        return 0;
    }
}

// Runs modally: it returns only after the window is destroyed, the loop fails or a quit message
// arrives, and it cleans up the class and global state on every path, including when window
// creation fails.
void RunNoticeWindow(HWND owner, const std::string& caption, const std::string& buttonCaption,
                     const std::string& text, const std::string& address, int width, int height,
                     const std::string& fontName, int fontSize, int charset) {
    Notice n;
    n.address = address;
    // The "RICHEDIT" window class used below exists only while this library is loaded.
    win::Module richEdit(win::LoadSystemLibrary("RICHED32.DLL"));
    // The button font height is negative, which GDI reads as a character height, and is scaled by
    // DPI; the text font uses the fixed notice height.
    n.buttonFont.reset(MakeFont(-ScaleByDpi(fontSize), charset, fontName));
    n.textFont.reset(
        MakeFont(agent::kNoticeTextFontHeight, charset, agent::NoticeTextFace(fontName)));

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = NoticeProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A system colour index plus one may stand in for a brush in a window class.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kInformWindowClass;
    RegisterClassA(&wc);

    // Set before CreateWindowExA because messages such as WM_SIZE reach NoticeProc during creation
    // and must find the state.
    g_notice = &n;
    // Centres on the primary screen: a 1920-pixel screen and width 400 give left = 760.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    n.window = CreateWindowExA(WS_EX_DLGMODALFRAME, kInformWindowClass, caption.c_str(),
                               WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, left, top,
                               width, height, owner, nullptr, instance, nullptr);
    if (n.window != nullptr) {
        RECT client;
        GetClientRect(n.window, &client);
        // Laid out from the real client area, which is smaller than width by height once frame and
        // caption are taken away.
        const agent::NoticeLayout l =
            agent::NoticeLayoutFor(client.right, client.bottom, !address.empty());
        n.text = CreateWindowExA(0, "RICHEDIT", "",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_MULTILINE,
                                 l.text.left, l.text.top, l.text.width, l.text.height, n.window,
                                 nullptr, instance, nullptr);
        if (n.text != nullptr) {
            SendMessageA(n.text, EM_SETEVENTMASK, 0, kRequestResizeMask);
            SendMessageA(n.text, WM_SETFONT, reinterpret_cast<WPARAM>(n.textFont.get()), TRUE);
            // With wParam 0 the Rich Edit control takes the colour in lParam instead of the system
            // colour.
            SendMessageA(n.text, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_WINDOW));
            SendMessageA(n.text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        if (!address.empty()) {
            n.button = CreateWindowExA(
                0, "Button", buttonCaption.c_str(), WS_CHILD | WS_VISIBLE, l.button.left,
                l.button.top, l.button.width, l.button.height, n.window,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance, nullptr);
            if (n.button != nullptr) {
                SendMessageA(n.button, WM_SETFONT, reinterpret_cast<WPARAM>(n.buttonFont.get()),
                             TRUE);
                SetWindowLongPtrA(n.button, GWLP_USERDATA, 1);
                SetFocus(n.button);
                SetActiveWindow(n.button);
                // Makes the button the default push button and redraws it, so Enter presses it.
                SendMessageA(n.button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            }
        }
        MSG msg;
        while (!n.ended) {
            const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            // GetMessageA returns 0 for WM_QUIT; the exit code in msg.wParam is posted again
            // unchanged.
            if (got == 0) {
                // The quit belongs to the outer loop.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            // -1 is a GetMessageA failure; the window is then destroyed below like any other exit.
            if (got == -1) break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // The Rich Edit library is released below: no control may outlive it.
        if (IsWindow(n.window)) DestroyWindow(n.window);
    }
    g_notice = nullptr;
    UnregisterClassA(kInformWindowClass, instance);
}

} // namespace

namespace informdlg {
void SetAddressOpener(std::function<void(const std::string& address)> open) {
    g_open = std::move(open);
}
} // namespace informdlg

// The address is trimmed first. Returns false when there is neither text nor address, or when a
// notice is already open; otherwise true, even if the window could not be created.
bool ShowInformDialog(HWND owner, const std::string& caption, const std::string& button,
                      const std::string& text, const std::string& addressIn, int width, int height,
                      const std::string& fontName, int fontSize, int charset) {
    const std::string address = Trim(addressIn);
    if (text.empty()) {
        if (address.empty()) return false;
        OpenAddress(address);
        return true;
    }
    // One notice at a time: a tick cannot start a second one meanwhile.
    if (g_notice != nullptr) return false;
    RunNoticeWindow(owner, caption, button, text, address, width, height, fontName, fontSize,
                    charset);
    return true;
}

// Marks AgentState 2 for the download, announces it before and after through RelayMessage, fetches
// the notice file as kind 3 and reads it back from the executable's folder under its bare file
// name; returns whether a notice was shown.
bool PerformAutoInform() {
    TraceLine("PerformAutoInform() - START ");
    bool shown = false;
    Debug(" ==== PerformAutoInform-1 ====");
    const std::string source = agent::info::DownloadURL_UPDATE();
    const std::string informName = agent::info::NameOfInformFile();
    if (!source.empty() && !informName.empty()) {
        Debug(" ==== PerformAutoInform-2 ====");
        stubau::State().AgentState = 2;
        RelayMessage(relay::kFileDownload, relay::kBefore);
        std::string error;
        const bool fetched = stubau::DownloadFileAU(source, informName, 3, error);
        RelayMessage(relay::kFileDownload, relay::kAfter);
        if (fetched) {
            Debug(" ==== PerformAutoInform-3 ====");
            const std::string content =
                Unscramble(ReadFilePart(ExeDir(true) + FileNamePart(informName), 0, 0));
            const std::string text = agent::NoticeText(content);
            const std::string caption = agent::AgentText("s34", "New Version");
            const std::string button = agent::AgentText("s35", "Download");
            const int width = agent::info::AutoInformW();
            const int height = agent::info::AutoInformH();
            shown = ShowInformDialog(mainwin::MainWindow(), caption, button, text,
                                     agent::info::DownloadURL_INFORM(), width, height,
                                     agent::original::FontName(), agent::original::FontSize(),
                                     agent::original::CharSet());
            // Only a shown notice records the new version, so a failed or refused notice is
            // offered again at a later check.
            if (shown) agent::original::WriteVersionOriginal(agent::info::VersionNew());
            Debug(" ==== PerformAutoInform-4 ====");
        }
    }
    TraceLine("PerformAutoInform() - END " + BoolText(shown));
    return shown;
}
