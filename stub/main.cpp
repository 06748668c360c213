// The program's entry: reads what the process knows of its run once, picks
// the flow for it and wires that flow to the main window. Every dependency of
// a flow is handed over here; nothing below reaches back.
#include "core/util/numbers.h"
#include "stub/agent/agent_flows.h"
#include "stub/agent/agentproc.h"
#include "stub/control/mainwin.h"
#include "stub/control/run_state.h"
#include "stub/control/runmodes.h"
#include "stub/control/trace.h"
#include "stub/setup/setup_flows.h"
#include "stub/setup/spanrelaunch.h"
#include "stub/ui/kdebug.h"
#include "stub/util/files.h"
#include "stub/util/paths.h"
#include "stub/util/sysinfo.h"
#include "win/errors.h"
#include "win/loader.h"

#include <windows.h>

#include <string>

namespace {

// A setup, a web-download setup or the copy a first disk relaunched: the
// main window runs it from its first tick. An agent's package under another
// file name than its own runs the check cycle in the window all the same.
void RunMainWindowFlow(RunState& run) {
    if (run.isAgent) {
        TransientAgentFlow flow(run);
        mainwin::RunMainWindow(run.windowClass, run.package, flow);
    } else if (run.package.IsWebDownload()) {
        WebSetupFlow flow(run);
        mainwin::RunMainWindow(run.windowClass, run.package, flow);
    } else {
        SetupFlow flow(run);
        mainwin::RunMainWindow(run.windowClass, run.package, flow);
    }
}

// Picks the run mode and runs its flow; returns when it has ended.
void RunFlow(RunState& run) {
    TraceLine("DoRunStubWin() --- Start");
    const bool xRunning = runmodes::X_ExeIsRunning(run);
    const bool plainAgent = runmodes::ThisIs_Plain_AutoUpdate_Exe(run);
    const bool transientAgent = runmodes::ThisIs_X_AutoUpdate_Exe(run);
    TraceLine("X_ExeIsRunning=" + BoolText(xRunning));
    TraceLine("ThisIs_Plain_AutoUpdate_Exe=" + BoolText(plainAgent));
    TraceLine("ThisIs_X_AutoUpdate_Exe=" + BoolText(transientAgent));

    if (FindWindowA(run.windowClass.c_str(), nullptr) != nullptr) {
        ConsoleLine(win::ProcessIdText() + " ==== already running: " + run.windowClass);
    } else if (plainAgent) {
        agentproc::CreateAndRun_X_Exe(run);
    } else if (transientAgent) {
        RunTransientAgent(run);
    } else if (runmodes::IsFirstSpanRun(run)) {
        SpanRelaunch();
    } else {
        RunMainWindowFlow(run);
        if (runmodes::IsSpanRelaunch()) DeleteMySelf(true, false);
    }

    if (plainAgent) agentproc::HandleParamOK(xRunning);
    TraceLine("DoRunStubWin() --- End");
}

int RunStub(const std::string& commandLine) {
    const std::string exe = ExePath(false);
    RunState run = ReadRunState(exe);
    SetTraceEnabled(run.isAgent && run.package.WriteTraceLog());
    if (run.isAgent) agentproc::ConfigureAgent(run.package);
    if (runmodes::ThisIs_X_AutoUpdate_Exe(run)) SetTraceIndent(" X ");
    TraceLine("");
    TraceLine("");
    TraceLine("=== START === " + exe);
    TraceLine("CommandLine=" + commandLine);
    TraceLine("Agent Version=" + GetExeVersion(""));
    ConsoleLine(win::ProcessIdText() + " ==== ThisIs_AutoUpdateProg=" + BoolText(run.isAgent));

    RunFlow(run);
    return int(run.exitCode);
}

// Before anything else can load a DLL by name: only the system folder is
// searched, never the folder this file was started from (a Downloads
// folder) or the current one.
void RestrictDllSearch() {
    using SetDefaultDirsFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const auto setDefault = win::ProcAddress<SetDefaultDirsFn>(kernel, "SetDefaultDllDirectories");
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Takes the current folder out of the search where the call above is
    // missing (Windows 7 without its loader update).
    SetDllDirectoryA("");
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();
    const std::string pid = win::ProcessIdText();
    const char* raw = GetCommandLineA();
    const std::string commandLine = raw ? raw : "";
    ConsoleLine(pid + " ==== STUB START ====> " + commandLine + "<");

    int exitCode = 0;
    try {
        exitCode = RunStub(commandLine);
    } catch (...) {
        ConsoleLine(pid + " ==== unexpected failure ====");
    }

    ConsoleLine(pid + " ==== STUB END ====> " + commandLine + "<");
    ConsoleLine("");
    TraceLine("=== EXIT === " + ExePath(false));
    TraceLine("");
    return exitCode;
}
