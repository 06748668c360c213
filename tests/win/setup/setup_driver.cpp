/*
 * Builds and runs setups made from stub.exe for the tests. Pack calls stubpack.exe to make a
 * setup, and RunStub starts it with extra environment variables, polling until it ends or times
 * out. On each poll, NewBoxes hands any new "KMsgBox" window to the caller's answer; FindBox reads
 * such a window into its title, text and buttons. A ConsoleCapture window receives the registered
 * ".K_DebugMsg." message and gathers each atom's text into one shared string, which only arrives
 * while RunStub, GoneWithin or NewBoxes pump this thread. ReadRecord, SetupFolderOf and
 * GiveOwnTime read or adjust the files around a run.
 */
#include "tests/win/setup/setup_driver.h"

#include "tests/support/wine_test_support.h"

#include <cstdint>

namespace setuptest {
namespace {

// The buffer takes up to 255 characters plus the terminator; the zeroed buffer gives "" if the
// call fails.
std::string ClassOf(HWND w) {
    char buf[256] = {};
    GetClassNameA(w, buf, sizeof buf);
    return buf;
}

std::string TextOf(HWND w) {
    // Sent, not GetWindowText: that one answers a window of another process
    // from the caption alone, which a text control does not keep.
    std::string s(65536, '\0');
    DWORD_PTR got = 0;
    // SMTO_ABORTIFHUNG with 2000 ms keeps a hung window from blocking the test, and a failed or
    // timed-out send counts as no text.
    if (!SendMessageTimeoutA(w, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(&s[0]),
                             SMTO_ABORTIFHUNG, 2000, &got))
        got = 0;
    // got is the length without the terminator; a length that fills the whole buffer is not
    // trusted and gives "".
    s.resize(got < s.size() ? size_t(got) : 0);
    return s;
}

// Drops every "&", so the mnemonic marker in "&Yes" leaves "Yes" for Press to match.
std::string WithoutAmpersand(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '&') out += c;
    return out;
}

// Each Button child adds its caption and handle in enumeration order; among the other children,
// the longest text becomes the box text; TRUE keeps the enumeration going.
BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
    Box& box = *reinterpret_cast<Box*>(param);
    const std::string cls = ClassOf(child);
    if (SameClass(cls, "Button")) {
        box.buttons.push_back({WithoutAmpersand(TextOf(child)), child});
    } else {
        // The text control: a Rich Edit control, or an edit control without it.
        const std::string t = TextOf(child);
        if (t.size() > box.text.size()) box.text = t;
    }
    return TRUE;
}

// Shared by CaptureProc and ConsoleCapture: the constructor clears the text and sets the
// registered message id, and 0 means no capture window has been set up.
std::string g_console;
UINT g_debugMessage = 0;

LRESULT CALLBACK CaptureProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (g_debugMessage != 0 && m == g_debugMessage) {
        char buf[512] = {};
        // lParam is a global atom whose name is the text; the call returns the length copied, 0
        // for an unknown atom, so nothing is appended then, and 1 answers the sender.
        const UINT n = GlobalGetAtomNameA(ATOM(lp), buf, sizeof buf);
        g_console.append(buf, n);
        return 1;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// Waits up to ms for the first message, then dispatches every pending one to this thread's
// windows, so it may return well before ms.
void PumpFor(DWORD ms) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace

bool SameClass(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// Paths are quoted for spaces, and an empty payload leaves out --payload; only exit code 0 within
// 120 s counts as success.
bool Pack(const std::string& payload, const std::string& out, const std::string& args) {
    const std::string dist = testsupport::DistDir();
    std::string cl = "\"" + dist + "\\stubpack.exe\" build --stub \"" + dist +
                     "\\stub.exe\" --quiet --out \"" + out + "\"";
    if (!payload.empty()) cl += " --payload \"" + payload + "\"";
    if (!args.empty()) cl += " " + args;
    return testsupport::RunAndWait(cl, 120000) == 0;
}

// An existing folder is reused: a failing CreateDirectoryA does not stop the copy and the write.
void MakePayload(const std::string& folder) {
    CreateDirectoryA(folder.c_str(), nullptr);
    CopyFileA((testsupport::DistDir() + "\\Engine.exe").c_str(), (folder + "\\Engine.exe").c_str(),
              FALSE);
    testsupport::WriteWholeFile(folder + "\\readme.txt", "A setup made by the tests.\r\n");
}

// The first button with the caption wins; posting BM_CLICK instead of sending it returns without
// waiting for the box's thread to handle the click.
bool Box::Press(const std::string& caption) const {
    for (const auto& b : buttons) {
        if (b.first == caption) {
            PostMessageA(b.second, BM_CLICK, 0, 0);
            return true;
        }
    }
    return false;
}

// Passing the last window found to FindWindowExA walks all top-level "KMsgBox" windows in turn;
// hidden ones and, with a pid, those of other processes are skipped.
Box FindBox(DWORD pid, const std::string& textPart) {
    HWND w = nullptr;
    while ((w = FindWindowExA(nullptr, w, "KMsgBox", nullptr)) != nullptr) {
        if (!IsWindowVisible(w)) continue;
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (pid != 0 && owner != pid) continue;
        Box box;
        box.window = w;
        box.title = TextOf(w);
        EnumChildWindows(w, CollectChild, reinterpret_cast<LPARAM>(&box));
        // With pid 0 the text must contain textPart, so an empty textPart matches no box at all.
        if (pid == 0 && (textPart.empty() || box.text.find(textPart) == std::string::npos))
            continue;
        // The buttons are made after the text; wait until they are there.
        if (box.buttons.empty()) continue;
        return box;
    }
    return Box();
}

// A box equal to last_ is not handed out again; a new one is looked up twice, before and after 200
// ms of pumping, and a box that closed meanwhile gives an empty Box with last_ unchanged.
Box NewBoxes::Next() {
    Box box = FindBox(pid_, textPart_);
    if (!box.window || box.window == last_) return Box();
    // Let the box settle into its modal loop before it is answered.
    PumpFor(200);
    box = FindBox(pid_, textPart_);
    if (box.window) last_ = box.window;
    return box;
}

void GiveOwnTime(const std::string& file) {
    static unsigned calls = 0;
    // Opened with no sharing, so a file held open elsewhere fails to open and keeps its time.
    HANDLE f =
        CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    FILETIME ft = {};
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
    // The offset runs from 4 to 80003 seconds; with pid 1000 on the first call it is (37000 + 6) %
    // 80000 + 4 = 37010, and the static count moves it 6 s on each later call.
    const unsigned offset = (GetCurrentProcessId() * 37u + ++calls * 6u) % 80000u + 4u;
    // FILETIME counts 100 ns units, so seconds are multiplied by 10000000.
    t.QuadPart -= uint64_t(offset) * 10000000ull;
    ft.dwLowDateTime = t.LowPart;
    ft.dwHighDateTime = t.HighPart;
    // Only the last-write time changes; the null arguments leave creation and access times alone.
    SetFileTime(f, nullptr, nullptr, &ft);
    CloseHandle(f);
}

StubRun RunStub(const std::string& commandLine, const Env& env, const BoxAnswer& answer,
                unsigned timeoutMs, const std::function<void(DWORD)>& onTick,
                const std::string& boxText) {
    StubRun run;
    for (const auto& e : env)
        SetEnvironmentVariableA(e.first.c_str(), e.second.c_str());
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string cl = commandLine;
    const BOOL started =
        CreateProcessA(nullptr, &cl[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    for (const auto& e : env)
        SetEnvironmentVariableA(e.first.c_str(), nullptr);
    // A failed start returns the defaults: exitCode -1 and pid 0.
    if (!started) return run;
    run.pid = pi.dwProcessId;
    const DWORD start = GetTickCount();
    // With boxText, boxes of any process that contain it are taken (pid 0); otherwise only the
    // child's own boxes.
    NewBoxes boxes(boxText.empty() ? run.pid : 0, boxText);
    // Each pass checks the child without waiting, then looks for a new box, answers it, runs
    // onTick and pumps for about 20 ms.
    while (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap; on timeout
        // the child is ended, and exitCode stays -1 and elapsedMs 0.
        if (GetTickCount() - start > timeoutMs) {
            TerminateProcess(pi.hProcess, 1);
            WaitForSingleObject(pi.hProcess, 5000);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            return run;
        }
        const Box box = boxes.Next();
        if (box.window) {
            run.boxes.push_back(box);
            if (answer) answer(box);
        }
        if (onTick) onTick(run.pid);
        PumpFor(20);
    }
    run.elapsedMs = GetTickCount() - start;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    run.exitCode = long(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // A last 50 ms pump lets debug messages posted just before the exit reach ConsoleCapture.
    PumpFor(50);
    return run;
}

// Lines are split on CRLF; a line with "=" adds the key before its first "=" and the rest as the
// value, a repeated key keeps its last value, and lines without "=" are skipped.
Record ReadRecord(const std::string& path) {
    Record r;
    const std::string text = testsupport::ReadWholeFile(path);
    size_t p = 0;
    while (p < text.size()) {
        size_t e = text.find("\r\n", p);
        if (e == std::string::npos) e = text.size();
        const std::string line = text.substr(p, e - p);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
        // Skips the CRLF; after the last line p passes the end and the loop stops.
        p = e + 2;
    }
    return r;
}

// The DOS time packs hours, minutes and two-second units into 16 bits, so local 10:30:20 gives (10
// << 11) | (30 << 5) | 10 = 21450, and the folder is named SETUP_21450.
std::string SetupFolderOf(const std::string& file) {
    WIN32_FILE_ATTRIBUTE_DATA attr = {};
    GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &attr);
    FILETIME local = {};
    WORD date = 0, time = 0;
    FileTimeToLocalFileTime(&attr.ftLastWriteTime, &local);
    FileTimeToDosDateTime(&local, &date, &time);
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "SETUP_" + std::to_string(time);
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Polls about every 100 ms while pumping messages, so debug text keeps arriving; false once ms has
// passed with the path still there.
bool GoneWithin(const std::string& path, unsigned ms) {
    const DWORD start = GetTickCount();
    while (Exists(path)) {
        if (GetTickCount() - start > ms) return false;
        PumpFor(100);
    }
    return true;
}

// The registered id is the same in every process for the same name, so the stubs can send it; the
// window belongs to the calling thread, whose pumping alone delivers its messages.
ConsoleCapture::ConsoleCapture() {
    g_console.clear();
    g_debugMessage = RegisterWindowMessageA(".K_DebugMsg.");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CaptureProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = ".KDebug.";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, ".KDebug.", "setup tests", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                              nullptr, wc.hInstance, nullptr);
}

ConsoleCapture::~ConsoleCapture() {
    if (window_) DestroyWindow(window_);
}

// Returns all text gathered since the last ConsoleCapture was made.
std::string ConsoleCapture::Text() const {
    return g_console;
}

} // namespace setuptest
