/*
 * Runs a console program with its three standard handles on anonymous pipes and collects what it
 * writes, and lists the desktop's top-level windows with the executable names of their processes.
 * RunCaptured makes the pipes with MakePipe, starts the child, then alternates a timed wait on the
 * process with Reader::Read on standard output and standard error, handing each chunk to the
 * caller's callback, which may cancel the child. ProcessSnapshot binds the ToolHelp functions by
 * name and returns process id and name pairs. EnumProcessWindows joins that snapshot with
 * EnumWindows through WindowWalk and gives each window to TProcessData::Consider, and ProcessList
 * formats the result.
 */
#include "stub/util/process.h"

#include "stub/util/utils.h"
#include "win/handles.h"

#include <tlhelp32.h>

#include <algorithm>

namespace {

// Largest single read from a pipe; when more is pending, Read says so and the caller reads again.
constexpr DWORD kPipeReadMax = 30000;
constexpr DWORD kStartupFlags =
    STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
// Exit code the system reports for a process that has not ended; also used when the exit code
// cannot be read.
constexpr DWORD kStillActive = 259;
constexpr DWORD kCancelledExitCode = 255;
#ifndef _WIN64
static_assert(sizeof(PROCESSENTRY32) == 296, "ToolHelp entry of a 32-bit process");
#endif

struct Pipe {
    win::Handle read, write;
};

// Both handles are created inheritable, so the child can take its end through CreateProcessA with
// inheritance on; parentReads says which end stays with the parent.
bool MakePipe(Pipe& p, bool parentReads) {
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    if (!CreatePipe(p.read.receive(), p.write.receive(), &sa, 0)) return false;
    // The parent's end stays out of the child, so the child holds only its own.
    HANDLE parentEnd = parentReads ? p.read.get() : p.write.get();
    SetHandleInformation(parentEnd, HANDLE_FLAG_INHERIT, 0);
    COMMTIMEOUTS t = {};
    t.ReadTotalTimeoutConstant = 10;
    SetCommTimeouts(p.read.get(), &t);
    SetCommTimeouts(p.write.get(), &t);
    return true;
}

// The buffer is allocated once and reused for every read; cancel latches the callback's request
// and RunCaptured checks it after each round.
struct Reader {
    CaptureCallback callback;
    void* user;
    bool cancel = false;
    std::vector<char> buffer = std::vector<char>(kPipeReadMax);

    // One read of what the pipe holds; true when more was pending than read.
    bool Read(HANDLE pipe, std::string& text) {
        // Peeking first means ReadFile is only called when bytes are waiting, so it never blocks
        // on an empty pipe.
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0)
            return false;
        DWORD got = 0;
        if (!ReadFile(pipe, buffer.data(), std::min(available, kPipeReadMax), &got, nullptr) ||
            got == 0)
            return false;
        // The conversion works in place and keeps the length, so got stays the byte count of the
        // chunk.
        OemToCharBuffA(buffer.data(), buffer.data(), got);
        const std::string chunk(buffer.data(), got);
        text += chunk;
        if (callback != nullptr) callback(user, chunk, cancel);
        // Example: with 45000 bytes pending, this call reads 30000 and returns true; the next
        // reads the other 15000 and returns false.
        return got < available;
    }
};

// "C:\tool.exe" and "\\server\share\tool.exe" count as full; "C:tool.exe" and "tool.exe" do not.
bool IsFullPath(const std::string& path) {
    return (path.size() > 2 && path[1] == ':' && path[2] == '\\') ||
           path.compare(0, 2, "\\\\") == 0;
}

} // namespace

bool RunCaptured(const std::string& program, const std::string& parameters, int showMode,
                 CaptureCallback callback, void* user, DWORD waitAfterMs, std::string& errorText,
                 std::string& outputText, DWORD& exitCode, DWORD limitMs) {
    errorText.clear();
    outputText.clear();
    // Stays the launch-failure code unless the child starts and its exit code is read.
    exitCode = kLaunchFailedExitCode;
    std::string line = BuildCommandLine(program, parameters);

    Pipe in, out, err;
    // Short-circuit: a failed pipe skips the rest, and the failure is then reported like a start
    // failure.
    bool piped = MakePipe(in, false) && MakePipe(out, true) && MakePipe(err, true);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = kStartupFlags;
    si.wShowWindow = static_cast<WORD>(showMode);
    si.hStdInput = in.read.get();
    si.hStdOutput = out.write.get();
    si.hStdError = err.write.get();
    PROCESS_INFORMATION pi = {};
    // CreateProcessA may write into the command line, so it gets a writable, zero-terminated copy.
    std::vector<char> mutableLine(line.begin(), line.end());
    mutableLine.push_back('\0');
    // A full path is also the application name, so the system does not
    // search for the program.
    const char* application = IsFullPath(program) ? program.c_str() : nullptr;
    if (!piped || !CreateProcessA(application, mutableLine.data(), nullptr, nullptr, TRUE,
                                  IDLE_PRIORITY_CLASS, nullptr, nullptr, &si, &pi)) {
        errorText = LaunchErrorText(line, win::LastErrorText());
        if (callback != nullptr) {
            bool ignored = false;
            callback(user, errorText + "\r\n", ignored);
        }
        return false;
    }
    win::Handle process(pi.hProcess), thread(pi.hThread);

    Reader reader{callback, user};
    const DWORD start = GetTickCount();
    int step = FirstPollStep(callback != nullptr);
    bool ended = false, more = false, terminated = false;
    // Runs until the child has ended and a round found nothing left pending, so output written
    // just before exit is still collected.
    do {
        // The wait result, not the exit code, says whether the child ended:
        // a child may exit with 259 itself.
        ended = WaitForSingleObject(process.get(), static_cast<DWORD>(step)) == WAIT_OBJECT_0;
        more = reader.Read(out.read.get(), outputText);
        more = reader.Read(err.read.get(), errorText) || more;
        // Unsigned subtraction of tick counts stays right when GetTickCount wraps; with limitMs
        // 5000, the seventh second ends the child.
        const bool overdue = limitMs > 0 && GetTickCount() - start > limitMs;
        // The child is ended once, and only while it still runs.
        if ((reader.cancel || overdue) && !ended && !terminated) {
            TerminateProcess(process.get(), kCancelledExitCode);
            terminated = true;
        }
        if (!GetExitCodeProcess(process.get(), &exitCode)) exitCode = kStillActive;
        step = NextPollStep(step, !outputText.empty());
    } while (!ended || more);

    // After the extra wait, both pipes are read until nothing is pending, catching output that
    // arrived late.
    if (waitAfterMs > 0) WaitPumping(0, static_cast<int>(waitAfterMs));
    while (reader.Read(out.read.get(), outputText)) {
    }
    while (reader.Read(err.read.get(), errorText)) {
    }
    return exitCode == 0;
}

// The three functions are bound once by name; when any is missing, or the snapshot fails, the list
// is empty.
std::vector<SnapshotProcess> ProcessSnapshot() {
    using SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
    using WalkFn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);
    static const SnapshotFn snapshot =
        win::LoadProc<SnapshotFn>("kernel32.dll", "CreateToolhelp32Snapshot");
    static const WalkFn first = win::LoadProc<WalkFn>("kernel32.dll", "Process32First");
    static const WalkFn next = win::LoadProc<WalkFn>("kernel32.dll", "Process32Next");
    std::vector<SnapshotProcess> list;
    if (snapshot == nullptr || first == nullptr || next == nullptr) return list;
    win::File snap(snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap) return list;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL ok = first(snap.get(), &entry); ok; ok = next(snap.get(), &entry)) {
        // A name that fills the whole array without a terminating zero is still cut at the array's
        // end.
        const size_t n = strnlen(entry.szExeFile, sizeof entry.szExeFile);
        list.push_back({entry.th32ProcessID, std::string(entry.szExeFile, n)});
        // The size is set again before each call, as ToolHelp expects it in the entry.
        entry.dwSize = sizeof entry;
    }
    return list;
}

namespace {

// One snapshot serves the whole pass; a window whose process is not in it, such as one started
// afterwards, gets an empty file name.
struct WindowWalk {
    std::vector<SnapshotProcess> processes;
    TProcessData* data;

    std::string FileNameOf(DWORD pid) const {
        for (const SnapshotProcess& p : processes)
            if (p.processId == pid) return p.exeFile;
        return std::string();
    }
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM param) {
    WindowWalk& walk = *reinterpret_cast<WindowWalk*>(param);
    TProcessData::WindowInfo w;
    DWORD pid = 0;
    w.threadId = GetWindowThreadProcessId(window, &pid);
    w.processId = pid;
    w.fileName = walk.FileNameOf(pid);
    w.className = WindowClassOf(window);
    w.handle = reinterpret_cast<uintptr_t>(window);
    w.title = WindowTextOf(window);
    w.visible = IsWindowVisible(window) != FALSE;
    // A false answer from Consider stops EnumWindows at this window.
    return walk.data->Consider(w) ? TRUE : FALSE;
}

} // namespace

void EnumProcessWindows(bool allWindows, const std::string& wantedFileName, int64_t wantedProcessId,
                        TProcessData& data) {
    data.allWindows = allWindows;
    data.wantedFileName = wantedFileName;
    data.wantedProcessId = wantedProcessId;
    data.Reset();
    WindowWalk walk{ProcessSnapshot(), &data};
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&walk));
}

std::string ProcessList(bool byPid, bool byWindow) {
    TProcessData data;
    EnumProcessWindows(true, "*", -1, data);
    return ProcessListOf(data, byPid, byWindow);
}
