// Engine.exe stand-in: records its command line, current folder, show state
// and whether the atom of its "/TH_ID=" exists, can hold a window of the
// dialog class, deletes the atom unless told not to, and exits with the code
// it was told.
#include "testing/engine/engine.h"
#include "testing/engine/plugin_report.h"

#include "core/util/cmdline.h"
#include "core/util/numbers.h"

#include <windows.h>

#include <fstream>
#include <string>

namespace engine {

// Appends CR LF and does no escaping, so a value holding "=" or a line break passes through as is;
// RecordLine("ExitCode", "3") gives "ExitCode=3\r\n".
std::string RecordLine(const std::string& key, const std::string& value) {
    return key + "=" + value + "\r\n";
}

std::optional<std::string> EnvValue(const char* name) {
    // Cleared first so that a zero size with a stale ERROR_ENVVAR_NOT_FOUND left by an earlier
    // call is not read as unset.
    SetLastError(0);
    DWORD n = GetEnvironmentVariableA(name, nullptr, 0);
    // A zero size with any other last error, zero included, counts as set to nothing.
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::string v(n, '\0');
    const DWORD got = GetEnvironmentVariableA(name, &v[0], n);
    // The second call returns the characters copied without the terminator, less than n on
    // success: "abc" gives n = 4 and got = 3. A result of n or more, as when the value grew
    // between the calls, yields an empty string.
    v.resize(got < n ? got : 0);
    return v;
}

namespace {

// Unset and empty both become "", so the callers of Env cannot tell them apart; PluginReport reads
// EnvValue directly where the difference matters.
std::string Env(const char* name) {
    return EnvValue(name).value_or(std::string());
}

std::string ModulePath() {
    std::string p(32768, '\0');
    // The buffer covers the longest extended path; the string is cut to the count copied, and a
    // failure (0) leaves it empty.
    p.resize(GetModuleFileNameA(nullptr, &p[0], DWORD(p.size())));
    return p;
}

std::string CurrentFolder() {
    // The first call returns the size with the terminator, the second the length without it, so
    // the resize drops the terminator.
    DWORD n = GetCurrentDirectoryA(0, nullptr);
    std::string p(n, '\0');
    p.resize(GetCurrentDirectoryA(n, &p[0]));
    return p;
}

std::string Bool(bool b) {
    return b ? "TRUE" : "FALSE";
}

// Holds a window of the dialog class for ms while answering messages.
void HoldDialog(const std::string& token, int64_t ms) {
    // Nothing is registered or created for a zero or negative time.
    if (ms <= 0) return;
    // The class name is the prefix shared with the stub plus the token, so each token has its own
    // window class.
    const std::string cls = std::string(kDialogClassPrefix) + token;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = cls.c_str();
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, cls.c_str(), "Setup", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             wc.hInstance, nullptr);
    // A 64-bit tick, so the deadline does not wrap.
    const ULONGLONG end = GetTickCount64() + ULONGLONG(ms);
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        // Wakes on any input or when the rest of the time runs out; end - now is positive because
        // the loop runs only while now < end.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // When creation failed, w is null and the loop still waited the full time.
    if (w) DestroyWindow(w);
}

// A copy that holds the dialog window after this process has gone.
bool StartLingeringDialog(const std::string& token, int64_t ms) {
    // For ms 2000 and token T1 this gives "\"<exe>\" /StandInLinger=2000 /TH_ID=T1", which sends
    // the copy down the linger branch of WinMain.
    std::string cl = "\"" + ModulePath() + "\" " + kLingerOption + std::to_string(ms) + " " +
                     kTokenOption + token;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA may write into the command line, hence the mutable buffer; the child gets
    // this process's environment.
    if (!CreateProcessA(nullptr, &cl[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    // Wait until its window exists, so the stub cannot miss it.
    const std::string cls = std::string(kDialogClassPrefix) + token;
    // Polls at most 500 times 10 ms, about five seconds, and returns true even if the window never
    // showed.
    for (int i = 0; i < 500 && !FindWindowA(cls.c_str(), nullptr); ++i)
        Sleep(10);
    // The handles are closed without waiting, so the copy outlives this process.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

} // namespace
} // namespace engine

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace engine;
    const std::string commandLine = GetCommandLineA();
    const std::string exePath = ModulePath();
    const std::string tail = CommandTailOf(commandLine, exePath);
    const std::string token = GetCmdValueOf(tail, kTokenOption, "");

    // -1 marks the option as absent, so that /StandInLinger=0 still takes the linger branch and
    // returns at once.
    const int64_t linger = GetCmdIntOf(tail, kLingerOption, -1);
    if (linger >= 0) {
        // A lingering copy writes no record and exits with 0, whatever the exit-code variable
        // says.
        HoldDialog(token, linger);
        return 0;
    }

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    GetStartupInfoA(&si);
    const std::string show =
        (si.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(si.wShowWindow) : "none";

    const std::string atomName = kAtomPrefix + token;
    // Without a token there is no lookup, and AtomFound is FALSE.
    const ATOM atom = token.empty() ? 0 : GlobalFindAtomA(atomName.c_str());

    std::string record;
    record += RecordLine("CommandLine", commandLine);
    record += RecordLine("CurrentFolder", CurrentFolder());
    record += RecordLine("ShowWindow", show);
    record += RecordLine("ThreadToken", token);
    record += RecordLine("OriginExe", GetCmdValueOf(tail, kOriginOption, ""));
    record += RecordLine("AtomFound", Bool(atom != 0));

    const int64_t dialogMs = TextToInt64(Env(kDialogMsVar), 0);
    // The dialog is held before anything is written, so the record file appears and the process
    // exits only after this wait.
    HoldDialog(token, dialogMs);
    // A negative request is recorded as 0.
    record += RecordLine("DialogMs", std::to_string(dialogMs > 0 ? dialogMs : 0));

    const int64_t lingerMs = TextToInt64(Env(kLingerMsVar), 0);
    // A token is needed because the copy's window class is named after it.
    if (lingerMs > 0 && !token.empty())
        record += RecordLine("LingerStarted", Bool(StartLingeringDialog(token, lingerMs)));

    bool deleted = false;
    if (atom != 0 && Env(kKeepAtomVar) != "1") {
        GlobalDeleteAtom(atom);
        // Global atoms are reference-counted, so the atom can still be found after one delete, and
        // then AtomDeleted stays FALSE.
        deleted = GlobalFindAtomA(atomName.c_str()) == 0;
    }
    record += RecordLine("AtomDeleted", Bool(deleted));

    // The folder keeps its trailing backslash; a path without one gives npos + 1 = 0 and an empty
    // folder.
    const std::string folder = exePath.substr(0, exePath.find_last_of('\\') + 1);
    record += PluginReport(folder);

    const int64_t code = TextToInt64(Env(kExitCodeVar), 0);
    // Recorded as unsigned: -1 becomes 4294967295, the same bits the process returns.
    record += RecordLine("ExitCode", std::to_string(uint32_t(code)));

    const std::string recordPath = Env(kRecordVar);
    // Without a record path nothing is written, but the exit code still applies.
    if (!recordPath.empty()) {
        std::ofstream out(recordPath, std::ios::binary | std::ios::trunc);
        out << record;
    }
    return int(uint32_t(code));
}
