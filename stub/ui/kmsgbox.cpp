/*
 * Shows a modal message box built from a custom window class instead of the system message box.
 * RunBox registers the class while any box is open and creates a topmost popup whose Box record is
 * reached through GWLP_USERDATA. It fills a read-only rich edit or plain edit control with the
 * parsed markup text, sizes and centres the window, adds the buttons, then runs its own message
 * loop until WM_DESTROY marks the box ended. HandleKey filters key presses before dispatch, while
 * clicks, the timeout and closing arrive through BoxProc and HandleMessage, which store the chosen
 * code in the Box. The window that was active at the start stays disabled while the box runs, and
 * settings made through the exported setters apply to every later box.
 */
#include "stub/ui/kmsgbox.h"

#include <richedit.h>

#include <algorithm>
#include <vector>

#include "core/ui/msgbox_layout.h"
#include "core/util/ksub.h"
#include "core/util/switches.h"
#include "core/util/text.h"
#include "stub/ui/kmsgbox_testing.h"
#include "win/handles.h"
#include "win/loader.h"

namespace {

const char kClassName[] = "KMsgBox";
// Button captions used when a caller passes an empty list; CreateButtons takes each caption from
// the list with SUB::Get and the button spec's caption index.
const char kDefaultButtons[] = "|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|";
// DefaultCaption reads entries 0, 1 and 2 of this list, for ErrorMsg, WarningMsg and the two
// confirm calls.
const char kDefaultCaptions[] = "|Error|Attention|Confirm|";
// In developer mode PlaceBox moves any box whose body contains this text kDeveloperShift pixels
// right and down from the centre.
const char kDeveloperShiftText[] = "Do you want to store the new Entry in";
constexpr UINT_PTR kTimeoutTimer = 1;
constexpr int kDeveloperShift = 150;
// SizeTextControl tries at most this many widths, 10 pixels apart, so it never widens the text
// more than 200 pixels beyond the measured width.
constexpr int kWidthTries = 21;
// Colour of the left band that Paint draws kBandWidth pixels wide, above the button strip.
const COLORREF kBandColour = RGB(0, 78, 152);

// Font for every box created after SetMsgBoxFont changes it; charset goes to CreateFontA as its
// charset byte.
struct FontState {
    std::string face = "Tahoma";
    int sizePoints = 8;
    int charset = 1;
};
FontState g_font;
// Registered message id that every box answers with 1 while it is non-zero; SetAutoPlayCancel sets
// it and clears it.
UINT g_autoPlayMsg = 0;
// When true, CreateTextControl always makes a plain EDIT control, and bold spans and paragraph
// flags are not applied.
bool g_plainText = false;
int g_openBoxes = 0; // the class is registered while a box is open

// One open box. Boxes can nest (a timer of another window may open one while
// a box waits), so the state lives with each box window.
struct Box {
    // Code that RunBox returns; Escape, a quit request and a failed window all leave or set 0.
    int result = 0;
    // The buttons, codes and captions vectors run in parallel: index i of each describes the same
    // created button.
    std::vector<HWND> buttons;
    std::vector<int> codes;
    std::vector<std::string> captions;
    // Index into buttons of the default button, or -1 when there is none.
    int defaultIndex = -1;
    int timeoutMs = 0;
    HWND hwnd = nullptr;
    HWND text = nullptr;
    // Window that was active when the box opened; it stays disabled until WM_CLOSE enables it and
    // gives it the activation.
    HWND remembered = nullptr;
    HFONT font = nullptr;
    HICON icon = nullptr;
    bool rich = false;
    bool noClose = false;
    // gotRequest, requestedW and requestedH are written by the EN_REQUESTRESIZE notification;
    // SizeTextControl clears gotRequest before each request to tell an answer from silence.
    bool gotRequest = false;
    int requestedW = 0;
    int requestedH = 0;
    // Set in WM_DESTROY; the modal loop in RunBox runs until it is true.
    bool ended = false;
};

// Measured once per process; 96 is used when no screen DC is available or it reports a
// non-positive value.
int ScreenDpi() {
    static const int dpi = [] {
        HDC dc = GetDC(nullptr);
        int v = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc) ReleaseDC(nullptr, dc);
        return v > 0 ? v : 96;
    }();
    return dpi;
}

// Loaded once and kept until the program ends.
bool RichEditAvailable() {
    static const bool available = [] {
        // The module is static so that the library stays loaded for the life of the program; the
        // class lookup checks that loading actually registered RICHEDIT.
        static win::Module lib(win::LoadSystemLibrary("RICHED32.DLL"));
        WNDCLASSA wc;
        return lib && GetClassInfoA(nullptr, "RICHEDIT", &wc) != 0;
    }();
    return available;
}

// Window messages are dispatched for a while; a quit request is kept for the
// caller's loop.
void PumpFor(DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit message is posted again because it was taken from the queue, and the
                // outer loop must still see it.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms) return;
        // Sleeps until input arrives or the remaining time runs out, for example 70 ms when ms is
        // 100 and 30 ms have passed; unsigned subtraction keeps elapsed correct across a
        // tick-count wrap.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
    }
}

Box* BoxOf(HWND hwnd) {
    // Null until BoxProc has stored the pointer during WM_NCCREATE.
    return reinterpret_cast<Box*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// The index must be valid in codes; WM_CLOSE then destroys the window, which sets ended and ends
// the modal loop.
void Choose(Box& box, int index) {
    box.result = box.codes[static_cast<size_t>(index)];
    SendMessageA(box.hwnd, WM_CLOSE, 0, 0);
}

int FocusedButton(const Box& box) {
    HWND focus = GetFocus();
    // Returns -1 when the focus is on the text control or outside the box.
    for (size_t i = 0; i < box.buttons.size(); ++i)
        if (box.buttons[i] == focus) return static_cast<int>(i);
    return -1;
}

// Keyboard handling of the modal loop; true when the message is consumed.
bool HandleKey(Box& box, const MSG& msg) {
    // Messages for other windows, such as the disabled owner or a nested box, are left to normal
    // dispatch.
    if (msg.hwnd != box.hwnd && !IsChild(box.hwnd, msg.hwnd)) return false;
    const int count = static_cast<int>(box.buttons.size());
    if (msg.message == WM_SYSCHAR) {
        // Alt plus a character chooses the button whose caption AltCharButton matches; a negative
        // index lets the message go on.
        int i = msgbox::AltCharButton(box.captions, static_cast<char>(msg.wParam));
        if (i < 0) return false;
        Choose(box, i);
        return true;
    }
    if (msg.message != WM_KEYDOWN) return false;
    switch (msg.wParam) {
    case VK_ESCAPE:
        // Escape always yields 0, even when the box has no close command and no button carries 0.
        box.result = 0;
        SendMessageA(box.hwnd, WM_CLOSE, 0, 0);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_TAB:
    case VK_RIGHT:
    case VK_DOWN: {
        // With no buttons the navigation keys are swallowed, because the modulo below would divide
        // by zero.
        if (count == 0) return true;
        int at = FocusedButton(box);
        // When no button has the focus, navigation starts from the default button, or from the
        // first one if there is no default.
        if (at < 0) at = std::max(box.defaultIndex, 0);
        bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
        // Steps one button with wrap-around: with count 3 and at 0, back gives (0+2)%3 = 2 and
        // forward gives 1; Tab always moves forward because Shift is not checked.
        SetFocus(box.buttons[static_cast<size_t>((at + (back ? count - 1 : 1)) % count)]);
        return true;
    }
    case VK_RETURN: {
        int at = FocusedButton(box);
        if (at < 0) at = box.defaultIndex; // focus on the text: the default button
        // With no focused button and no default, Enter is not consumed and reaches the text
        // control.
        if (at < 0) return false;
        Choose(box, at);
        return true;
    }
    default: {
        // Any other key is matched against the captions by its virtual-key code.
        int i = msgbox::LetterKeyButton(box.captions, static_cast<int>(msg.wParam));
        if (i < 0) return false;
        Choose(box, i);
        return true;
    }
    }
}

// Paints the window background, a dark line and a white line above a 35-pixel button-face strip at
// the bottom, then the coloured band on the left and the icon over it at (11, 20).
void Paint(Box& box) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(box.hwnd, &ps);
    RECT client;
    GetClientRect(box.hwnd, &client);
    const int w = client.right;
    const int h = client.bottom;
    auto fill = [dc](int l, int t, int r, int b, HBRUSH brush) {
        RECT rc = {l, t, r, b};
        FillRect(dc, &rc, brush);
    };
    fill(0, 0, w, h, GetSysColorBrush(COLOR_WINDOW));
    fill(0, h - 37, w, h - 36, GetSysColorBrush(COLOR_3DDKSHADOW));
    fill(0, h - 36, w, h - 35, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    fill(0, h - 35, w, h, GetSysColorBrush(COLOR_BTNFACE));
    // The band brush is created on each paint and freed when the GdiObject leaves scope.
    win::GdiObject band(CreateSolidBrush(kBandColour));
    if (band) fill(0, 0, msgbox::kBandWidth, h - 37, static_cast<HBRUSH>(band.get()));
    if (box.icon) DrawIcon(dc, 11, 20, box.icon);
    EndPaint(box.hwnd, &ps);
}

LRESULT HandleMessage(Box& box, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The auto-play query is answered before any other handling; a registered id is never 0, so 0
    // can mean off.
    if (g_autoPlayMsg != 0 && msg == g_autoPlayMsg) return 1;
    switch (msg) {
    case WM_CREATE:
        // The timer can start here because RunBox sets timeoutMs before CreateWindowExA sends
        // WM_CREATE.
        if (box.timeoutMs > 0)
            SetTimer(hwnd, kTimeoutTimer, static_cast<UINT>(box.timeoutMs), nullptr);
        return 0;
    case WM_TIMER:
        if (wp != kTimeoutTimer) break;
        KillTimer(hwnd, kTimeoutTimer);
        // A timeout chooses the first button's code, or 0 when the box has no buttons.
        box.result = box.codes.empty() ? 0 : box.codes.front();
        SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED) {
            // For a button click, lp is the button's handle, so it is looked up among this box's
            // buttons.
            auto it = std::find(box.buttons.begin(), box.buttons.end(), reinterpret_cast<HWND>(lp));
            if (it != box.buttons.end()) {
                Choose(box, static_cast<int>(it - box.buttons.begin()));
                return 0;
            }
        }
        break;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are masked off before comparing, as Windows requires; with
        // noClose the system close command is dropped.
        if ((wp & 0xFFF0) == SC_CLOSE && box.noClose) return 0;
        break;
    case WM_CLOSE:
        // Enable the remembered window before this one goes, so that it gets
        // the activation back instead of some other program.
        if (box.remembered && IsWindow(box.remembered)) {
            EnableWindow(box.remembered, TRUE);
            SetActiveWindow(box.remembered);
            SetFocus(box.remembered);
        }
        // The timer is killed before the window goes so that no timeout fires for a box that is
        // already closing.
        KillTimer(hwnd, kTimeoutTimer);
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        box.ended = true;
        // A close sent from another thread is handled inside GetMessage, which
        // would go on waiting: wake the modal loop.
        PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
        return 0;
    case WM_NOTIFY: {
        const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
        // SizeTextControl sends EM_REQUESTRESIZE synchronously, so the size stored here is read
        // right after that send returns.
        if (hdr && hdr->hwndFrom == box.text && hdr->code == EN_REQUESTRESIZE) {
            const REQRESIZE* req = reinterpret_cast<const REQRESIZE*>(lp);
            box.requestedW = req->rc.right - req->rc.left;
            box.requestedH = req->rc.bottom - req->rc.top;
            box.gotRequest = true;
            return 0;
        }
        break;
    }
    case WM_CTLCOLORSTATIC: // the read-only stand-in edit control
        if (reinterpret_cast<HWND>(lp) == box.text) {
            SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_PAINT:
        Paint(box);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// The Box pointer comes from the last argument of CreateWindowExA through lpCreateParams; messages
// before WM_NCCREATE go to DefWindowProcA. Exceptions stop here because they must not cross the
// system's callback.
LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    try {
        if (msg == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
            auto* box = static_cast<Box*>(cs->lpCreateParams);
            box->hwnd = hwnd;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(box));
        }
        Box* box = BoxOf(hwnd);
        if (!box) return DefWindowProcA(hwnd, msg, wp, lp);
        return HandleMessage(*box, hwnd, msg, wp, lp);
    } catch (...) {
        return 0;
    }
}

bool RegisterBoxClass() {
    // While another box is open the class is still registered, so registration is skipped;
    // ERROR_CLASS_ALREADY_EXISTS also counts as success.
    if (g_openBoxes > 0) return true;
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = BoxProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A system colour index plus 1 is the way a window class names a system colour as its
    // background brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HICON IconFor(uint32_t flags) {
    switch (flags & msgbox::kIconMask) {
    case msgbox::kIconHand:
        return LoadIcon(nullptr, IDI_HAND);
    case msgbox::kIconQuestion:
        return LoadIcon(nullptr, IDI_QUESTION);
    case msgbox::kIconExclamation:
        return LoadIcon(nullptr, IDI_EXCLAMATION);
    case msgbox::kIconAsterisk:
        return LoadIcon(nullptr, IDI_ASTERISK);
    default:
        // Without an icon flag the program's own "MainIcon" resource is shown.
        return LoadIconA(GetModuleHandleA(nullptr), "MainIcon");
    }
}

// Applies right alignment and right-to-left reading to all of the text; returns without sending
// anything when neither flag is set.
void ApplyParagraph(HWND text, uint32_t flags) {
    PARAFORMAT2 pf = {};
    pf.cbSize = sizeof(pf);
    if (flags & msgbox::kRightAligned) {
        pf.dwMask |= PFM_ALIGNMENT;
        pf.wAlignment = PFA_RIGHT;
    }
    if (flags & msgbox::kRtlReading) {
        pf.dwMask |= PFM_RTLPARA;
        pf.wEffects |= PFE_RTLPARA;
    }
    if (pf.dwMask == 0) return;
    SendMessageA(text, EM_SETSEL, 0, -1);
    if (!SendMessageA(text, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf))) {
        // A 1.0 control may take only the short record.
        pf.cbSize = sizeof(PARAFORMAT);
        // Only alignment survives the fallback, because the short record has no right-to-left
        // field.
        pf.dwMask &= PFM_ALIGNMENT;
        if (pf.dwMask) SendMessageA(text, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    }
}

void ApplyBold(HWND text, const MarkupText& markup) {
    // Spans are offsets into markup.text, where each line end is two characters.
    std::vector<BoldSpan> spans = markup.spans;
    size_t lineEnds = 0;
    for (size_t i = 1; i < markup.text.size(); ++i)
        if (markup.text[i - 1] == '\r' && markup.text[i] == '\n') ++lineEnds;
    if (lineEnds > 0) {
        // A control that keeps a line end as one character reports a shorter end.
        CHARRANGE all = {0, -1};
        SendMessageA(text, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
        CHARRANGE got = {0, 0};
        SendMessageA(text, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
        // For example, "a\r\nbold" is 7 characters with one line end; a control that reports 6 as
        // the end of its text needs the spans remapped.
        if (static_cast<size_t>(got.cpMax) == markup.text.size() - lineEnds)
            spans = MapSpansToSingleLineEnds(markup.text, spans);
    }
    for (const BoldSpan& s : spans) {
        // Empty or reversed spans are skipped.
        if (s.end <= s.start) continue;
        CHARRANGE r = {static_cast<LONG>(s.start), static_cast<LONG>(s.end)};
        SendMessageA(text, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        CHARFORMATA cf = {};
        cf.cbSize = sizeof(cf);
        // The mask also clears italic, underline and strikeout, so each span ends up bold only.
        cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
        cf.dwEffects = CFE_BOLD;
        SendMessageA(text, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    }
}

// Measures the text line by line with the box font in the control's DC; without a DC it assumes
// the widest line at a height of 13.
msgbox::Size MeasureWithFont(HWND text, HFONT font, const std::string& plain) {
    HDC dc = GetDC(text);
    if (!dc) return {msgbox::kMaxLineWidth, 13};
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    int lineHeight = msgbox::LineHeight(tm.tmHeight, tm.tmExternalLeading, g_font.face);
    msgbox::Size size = msgbox::MeasureText(plain, lineHeight, [dc](const std::string& line) {
        SIZE ext = {0, 0};
        GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &ext);
        return static_cast<int>(ext.cx);
    });
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    return size;
}

void SizeTextControl(Box& box, const MarkupText& markup) {
    msgbox::Size measured = MeasureWithFont(box.text, box.font, markup.text);
    const UINT keep = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    // The measured width gets a 10-pixel margin for the control's own borders.
    int width = measured.w + 10;
    SetWindowPos(box.text, nullptr, 0, 0, width, measured.h, keep);
    if (!box.rich || markup.spans.empty()) return;
    // Bold text is wider than the measure: widen until nothing wraps.
    int widest = 0;
    // For example, with a measured width of 200, the tries are 210, 220 and so on up to 410; the
    // loop stops at the first width where the control asks for no more than the measured height.
    for (int i = 0; i < kWidthTries; ++i) {
        SetWindowPos(box.text, nullptr, 0, 0, width + 10 * i, measured.h, keep);
        box.gotRequest = false;
        SendMessageA(box.text, EM_REQUESTRESIZE, 0, 0);
        if (!box.gotRequest) return; // no answer: keep the measured size
        widest = std::max(widest, box.requestedW);
        if (box.requestedH <= measured.h) return;
    }
    // If every try still wraps, the widest width the control asked for, or the measured width if
    // that is larger, is used with the same 10-pixel margin.
    SetWindowPos(box.text, nullptr, 0, 0, std::max(widest, measured.w) + 10, measured.h, keep);
}

HWND CreateTextControl(Box& box, uint32_t flags) {
    // The control starts at 10 by 10 pixels; SizeTextControl and PlaceBox give it its real size
    // and place.
    DWORD style = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE;
    if (flags & msgbox::kRightAligned) style |= ES_RIGHT;
    DWORD exStyle = (flags & msgbox::kRtlReading) ? WS_EX_RTLREADING : 0;
    HINSTANCE inst = GetModuleHandleA(nullptr);
    HWND text = nullptr;
    if (!g_plainText && RichEditAvailable())
        text = CreateWindowExA(exStyle, "RICHEDIT", "", style, 0, 0, 10, 10, box.hwnd, nullptr,
                               inst, nullptr);
    // The rich flag decides later whether paragraph formatting, bold spans and resize requests are
    // used.
    box.rich = text != nullptr;
    if (!text)
        text = CreateWindowExA(exStyle, "EDIT", "", style, 0, 0, 10, 10, box.hwnd, nullptr, inst,
                               nullptr);
    return text;
}

void FillTextControl(Box& box, const std::string& source, uint32_t flags) {
    MarkupText markup = ParseMarkup(source);
    // The font is set before the text so that formatting and measuring work with the same font.
    SendMessageA(box.text, WM_SETFONT, reinterpret_cast<WPARAM>(box.font), FALSE);
    if (box.rich) {
        // The resize notification is enabled before the text goes in, so that SizeTextControl gets
        // answers.
        SendMessageA(box.text, EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
        SendMessageA(box.text, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
    }
    SetWindowTextA(box.text, markup.text.c_str());
    if (box.rich) {
        ApplyParagraph(box.text, flags);
        ApplyBold(box.text, markup);
    }
    // Puts the caret at the start, which removes the selection left behind by the formatting
    // calls.
    SendMessageA(box.text, EM_SETSEL, 0, 0);
    SizeTextControl(box, markup);
}

// The box size comes from the text control's current size, so FillTextControl must run first; the
// work area falls back to the full screen if the query fails.
void PlaceBox(Box& box, const std::string& text) {
    RECT tr;
    GetWindowRect(box.text, &tr);
    msgbox::Size textSize{tr.right - tr.left, tr.bottom - tr.top};
    msgbox::FrameMetrics frame{GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME),
                               GetSystemMetrics(SM_CYCAPTION)};
    msgbox::Size size = msgbox::BoxSize(textSize, frame);
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    msgbox::Rect place = msgbox::CentreBox(
        {work.left, work.top, work.right - work.left, work.bottom - work.top}, size);
    if (IsDeveloperMode() && text.find(kDeveloperShiftText) != std::string::npos) {
        place.x += kDeveloperShift;
        place.y += kDeveloperShift;
    }
    SetWindowPos(box.hwnd, nullptr, place.x, place.y, place.w, place.h,
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    RECT client;
    GetClientRect(box.hwnd, &client);
    // The text is placed after the window is shown at its size, because its placement depends on
    // the final client size.
    msgbox::Rect tp = msgbox::TextPlacement({client.right, client.bottom}, textSize);
    SetWindowPos(box.text, nullptr, tp.x, tp.y, tp.w, tp.h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Uses the client size that PlaceBox has just set; each button carries its result code both as its
// control id and as its user data.
void CreateButtons(Box& box, uint32_t flags, const std::string& buttonList) {
    std::vector<msgbox::ButtonSpec> set =
        msgbox::ButtonSet(static_cast<int>(flags & msgbox::kButtonSetMask));
    const int count = static_cast<int>(set.size());
    box.defaultIndex = msgbox::DefaultButtonIndex(flags, count);
    RECT client;
    GetClientRect(box.hwnd, &client);
    for (int i = 0; i < count; ++i) {
        const msgbox::ButtonSpec& spec = set[static_cast<size_t>(i)];
        std::string caption = SUB::Get(buttonList, spec.captionIndex);
        msgbox::Rect r = msgbox::ButtonPlace({client.right, client.bottom}, i, count);
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                      (i == box.defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND b = CreateWindowExA(0, "Button", caption.c_str(), style, r.x, r.y, r.w, r.h, box.hwnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.result)),
                                 GetModuleHandleA(nullptr), nullptr);
        // A button that fails to be created is left out of all three vectors, so they stay
        // parallel.
        if (!b) continue;
        SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(box.font), FALSE);
        SetWindowLongPtrA(b, GWLP_USERDATA, spec.result);
        box.buttons.push_back(b);
        box.codes.push_back(spec.result);
        box.captions.push_back(caption);
    }
    // A default index beyond the created buttons falls back to the first button, or to -1 when
    // none exists.
    if (box.defaultIndex >= static_cast<int>(box.buttons.size()))
        box.defaultIndex = box.buttons.empty() ? -1 : 0;
    if (box.defaultIndex >= 0) SetFocus(box.buttons[static_cast<size_t>(box.defaultIndex)]);
}

int RunBox(MsgOwner owner, const std::string& text, const std::string& caption, int timeoutMs,
           uint32_t flags, int charset, const std::string& buttons) {
    flags = msgbox::EffectiveFlags(flags, owner, charset);
    // With owner 0 the caption is also worked into the body through HeadingText.
    std::string body = owner == 0 ? HeadingText(caption, text) : text;
    // Owner values below 3 use the active window as the owner; any other value is taken as a
    // window handle.
    HWND ownerWnd = owner < 3 ? GetActiveWindow() : reinterpret_cast<HWND>(owner);

    Box box;
    box.timeoutMs = timeoutMs;
    box.noClose = (flags & msgbox::kNoClose) != 0;
    box.remembered = GetActiveWindow();
    // Disabling the active window makes the box modal; WM_CLOSE or the failure paths below enable
    // it again.
    if (box.remembered) EnableWindow(box.remembered, FALSE);

    // The font belongs to RunBox's scope, so it outlives the box window and every control that
    // uses it.
    win::GdiObject font(CreateFontA(
        msgbox::FontHeight(g_font.sizePoints, ScreenDpi()), 0, 0, 0, FW_DONTCARE, FALSE, FALSE,
        FALSE, static_cast<BYTE>(g_font.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
        DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, g_font.face.c_str()));
    box.font = static_cast<HFONT>(font.get());
    box.icon = IconFor(flags);

    if (!RegisterBoxClass()) {
        if (box.remembered) EnableWindow(box.remembered, TRUE);
        return 0;
    }
    // The count rises before the window exists so that a nested box started meanwhile skips
    // registration and the class is not unregistered under this box.
    ++g_openBoxes;
    // The window is created off screen at 10 by 10 pixels; PlaceBox moves, sizes and shows it once
    // the text has been measured.
    HWND hwnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, kClassName, caption.c_str(),
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, -100, -100, 10, 10,
                                ownerWnd, nullptr, GetModuleHandleA(nullptr), &box);
    bool quit = false;
    WPARAM quitCode = 0;
    if (hwnd) {
        if (box.noClose)
            EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        box.text = CreateTextControl(box, flags);
        if (box.text) FillTextControl(box, body, flags);
        PlaceBox(box, body);
        CreateButtons(box, flags, buttons);

        while (!box.ended) {
            MSG msg;
            // GetMessageA returns -1 on error; that ends the box too, but only 0 is passed on as a
            // quit request.
            BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got == 0 || got == -1) {
                // The program is ending: close the box and hand the request on.
                quit = got == 0;
                quitCode = msg.wParam;
                box.result = 0;
                if (IsWindow(hwnd)) SendMessageA(hwnd, WM_CLOSE, 0, 0);
                break;
            }
            // Keys that HandleKey consumes are never translated or dispatched, so the focused
            // control does not see them as well.
            if (HandleKey(box, msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    } else if (box.remembered) {
        EnableWindow(box.remembered, TRUE);
    }
    // The last box to finish unregisters the class, so the next box registers it again.
    if (--g_openBoxes == 0) UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    if (quit) {
        PostQuitMessage(static_cast<int>(quitCode));
    } else {
        // A short pump lets messages caused by the closing, such as repaints of the window
        // underneath, be handled before the caller goes on.
        PumpFor(100);
    }
    return box.result;
}

std::string OrDefault(const std::string& value, const std::string& def) {
    return value.empty() ? def : value;
}

std::string DefaultCaption(int kind) {
    return SUB::Get(kDefaultCaptions, kind);
}

} // namespace

int ShowMsgBox(MsgOwner owner, const std::string& text, const std::string& caption, int timeoutMs,
               uint32_t flags, int charset, const std::string& buttons) {
    try {
        // Any exception from building or running the box is reported as result 0.
        return RunBox(owner, text, caption, timeoutMs, flags, charset, buttons);
    } catch (...) {
        return 0;
    }
}

void ErrorMsg(MsgOwner owner, const std::string& text, const std::string& caption, int charset,
              const std::string& buttons) {
    // An error box has no timeout; an empty caption or button list takes the defaults.
    ShowMsgBox(owner, text, OrDefault(caption, DefaultCaption(0)), 0, 0x10, charset,
               OrDefault(buttons, kDefaultButtons));
}

void WarningMsg(MsgOwner owner, const std::string& text, const std::string& caption, int timeoutMs,
                int charset, const std::string& buttons) {
    ShowMsgBox(owner, text, OrDefault(caption, DefaultCaption(1)), timeoutMs, 0x30, charset,
               OrDefault(buttons, kDefaultButtons));
}

bool ConfirmYesNo(MsgOwner owner, const std::string& text, const std::string& caption,
                  int timeoutMs, int charset, const std::string& buttons) {
    // True only for a result of 6; Escape, a quit request or a failed box give 0 and so false.
    return ShowMsgBox(owner, text, OrDefault(caption, DefaultCaption(2)), timeoutMs, 0x24, charset,
                      OrDefault(buttons, kDefaultButtons)) == 6;
}

bool ConfirmOkCancel(MsgOwner owner, const std::string& text, const std::string& caption,
                     int charset, const std::string& buttons) {
    return ShowMsgBox(owner, text, OrDefault(caption, DefaultCaption(2)), 0, 0x21, charset,
                      OrDefault(buttons, kDefaultButtons)) == 1;
}

void SetMsgBoxFont(const std::string& faceName, int sizePoints, int charset) {
    g_font.face = faceName;
    // A size of 0 keeps the previous size, while face and charset are always replaced.
    if (sizePoints != 0) g_font.sizePoints = sizePoints;
    g_font.charset = charset;
}

void SetAutoPlayCancel(bool enable) {
    // Registered message ids lie between 0xC000 and 0xFFFF, so the mask keeps the value; a failed
    // registration gives 0, which turns the check off.
    g_autoPlayMsg = enable ? (RegisterWindowMessageA("QueryCancelAutoPlay") & 0xFFFF) : 0;
}

UINT AutoPlayCancelMsg() {
    return g_autoPlayMsg;
}

void SetMsgBoxPlainTextForTesting(bool plain) {
    // Read only when a text control is created, so it takes effect for boxes opened afterwards.
    g_plainText = plain;
}
