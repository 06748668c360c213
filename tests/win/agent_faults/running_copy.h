#pragma once
// The agent's running copy as seen from the test: its window, its process
// (for kills and measurements) and forced checks through its control message.
#include "tests/win/agent_processes/agent_folder.h"

#include <windows.h>

#include <string>

namespace agentfaults {

using namespace agentfolder;

// Code 31 of the control message: a check at the next tick.
constexpr WPARAM kForceCheck = 31;

struct RunningCopy {
    HWND window = nullptr;
    DWORD id = 0;
    HANDLE process = nullptr;

    RunningCopy() = default;
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;
    // The copy is gone when this returns: the next agent started would
    // otherwise see it still running and make none.
    ~RunningCopy() {
        if (!process) return;
        if (Running()) EndCopies();
        WaitForSingleObject(process, 15000);
        CloseHandle(process);
    }

    // Starts the plain agent (its arguments after the program) and finds the
    // copy it makes.
    bool Start(const AgentFolder& f, const std::string& options = " /DELAY=0") {
        if (f.RunAgent(options) != 0) return false;
        return Find();
    }

    bool Find() {
        window = WaitForCopyWindow(15000);
        if (!window) return false;
        // An installed update would have the copy start the agent anew, ten
        // seconds later, when the test has ended: it ends after a million
        // ticks instead, which makes it leave the restart out.
        PostMessageA(window, kShutDownMsg, 1000000, 0);
        GetWindowThreadProcessId(window, &id);
        process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE |
                                  SYNCHRONIZE,
                              FALSE, id);
        return process != nullptr;
    }

    bool Running() const { return process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

    // A check at once: the forced check is taken at the tick posted here
    // (or at a timer tick that comes first).
    bool CheckNow() const {
        if (Control(window, kForceCheck, 0) == -12345) return false;
        return PostMessageA(window, WM_TIMER, 1, 0) != FALSE;
    }

    // The same, done when this returns (for checks that show no box).
    bool CheckAndWait() const {
        if (Control(window, kForceCheck, 0) == -12345) return false;
        DWORD_PTR result = 0;
        return SendMessageTimeoutA(window, WM_TIMER, 1, 0, SMTO_ABORTIFHUNG, 60000, &result) != 0;
    }

    void Kill() {
        if (process) {
            TerminateProcess(process, 9);
            WaitForSingleObject(process, 10000);
        }
    }
};

// Files in folder whose names start with prefix.
inline std::vector<std::string> FilesStartingWith(const std::string& folder,
                                                  const std::string& prefix) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "\\" + prefix + "*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        // "a.*" also finds "a": the prefix is tested here.
        const std::string name = fd.cFileName;
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    return names;
}

inline std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names)
        text += n + " ";
    return text;
}

} // namespace agentfaults

namespace agentfaults {

// The trace after the first `before` checks (the whole trace for 0).
inline std::string TraceSince(const AgentFolder& f, size_t before) {
    const std::string trace = f.Trace();
    size_t at = 0;
    for (size_t i = 0; i < before; ++i) {
        at = trace.find("GetOkToPerformAU = ", at);
        if (at == std::string::npos) return std::string();
        at = trace.find('\n', at);
        if (at == std::string::npos) return std::string();
    }
    return trace.substr(at);
}

inline size_t Checks(const AgentFolder& f) {
    return Count(f.Trace(), "GetOkToPerformAU = ");
}

// Waits until the copy has finished one more check than `before` (its
// update flow included), pressing the first button of any box it shows;
// the boxes' texts are added to shown.
inline bool WaitForCheck(const AgentFolder& f, const RunningCopy& copy, size_t before,
                         std::string* shown = nullptr, DWORD ms = 60000) {
    return WaitFor(
        [&] {
            const setuptest::Box box = setuptest::FindBox(copy.id);
            if (box.window) {
                if (shown) *shown += box.title + ": " + box.text + "\n";
                PostMessageA(box.buttons.front().second, BM_CLICK, 0, 0);
                Sleep(300);
            }
            const std::string since = TraceSince(f, before);
            const size_t last = since.rfind("GetOkToPerformAU = ");
            if (last == std::string::npos) return false;
            // A check that passed runs the update flow to its end first.
            return since.compare(last, 20, "GetOkToPerformAU = 6") != 0 ||
                   since.find("PerformAutoUpdate() - END", last) != std::string::npos;
        },
        ms);
}

} // namespace agentfaults
