/*
 * Decides at process start which run the stub makes, and keeps the process-wide run state behind
 * S(): the package read from the running executable, whether it is an agent, the window class and
 * the exit code. RunStub reads the package, traces the start and calls DoRunStubWin, which
 * branches. If a window of the class is already open, the run ends. The plain agent only starts
 * the transient one, while the transient agent checks test mode, runs the window and deletes
 * itself. A first span run relaunches, and any other run shows the main window. Agent behaviour
 * comes only through AgentHooks, and each hook is skipped when empty.
 */
#include "stub/control/entry.h"

#include "core/control/runmodes.h"
#include "core/util/numbers.h"
#include "stub/control/mainwin.h"
#include "stub/control/runmodes.h"
#include "stub/control/trace.h"
#include "stub/net/inethttp.h"
#include "stub/package/win_file_source.h"
#include "stub/setup/spanrelaunch.h"
#include "stub/setup/stubsetup.h"
#include "stub/ui/kdebug.h"
#include "stub/ui/kmsgbox.h"
#include "stub/util/files.h"
#include "stub/util/paths.h"
#include "stub/util/sysinfo.h"
#include "win/errors.h"

namespace entry {
namespace {

// isAgent is set by LoadPackageInfo, windowClass by DoRunStubWin; exitCode stays 0 unless
// SetProcessExitCode is called, and RunStub returns it.
struct State {
    AgentHooks agent;
    package::TGFileInfo package;
    bool isAgent = false;
    std::string windowClass;
    DWORD exitCode = 0;
};

// A function-local static, so every function of this file shares one state created on first use.
State& S() {
    static State state;
    return state;
}

std::string CommandLineText() {
    const char* raw = GetCommandLineA();
    // A null command line is traced as an empty string.
    return raw ? raw : "";
}

// In an agent run each one-second tick goes only to the agent's hook, and nothing happens when it
// is unset; in any other run each tick calls SetupStart.
void OnTimer(HWND window) {
    if (S().isAgent) {
        if (S().agent.onTimer) S().agent.onTimer(window);
        return;
    }
    SetupStart(window);
}

void RunMainWindow() {
    mainwin::Hooks h;
    h.onTimer = OnTimer;
    h.removeSetupFolder = RemoveSetupFolder;
    h.releaseWinInet = ReleaseWinInet;
    h.setMsgBoxFont = SetMsgBoxFont;
    h.autoPlayCancelMsg = AutoPlayCancelMsg;
    // Only an agent run wires the control messages and the timer count into the window.
    if (S().isAgent) {
        h.onControlMessage = S().agent.onControlMessage;
        h.setAgentTimerCount = S().agent.setAgentTimerCount;
    }
    mainwin::SetHooks(h);
    mainwin::RunMainWindow(S().windowClass, S().package);
}

} // namespace

void SetAgentHooks(const AgentHooks& hooks) {
    S().agent = hooks;
}
const AgentHooks& Agent() {
    return S().agent;
}

void LoadPackageInfo() {
    State& s = S();
    s.package = package::ReadPackageInfo(ExePath(false));
    s.isAgent = s.package.IsAutoUpdateAgent();
    SetTraceEnabled(s.isAgent && s.package.WriteTraceLog());
    // configure must be set through SetAgentHooks before this call to see the freshly read
    // package.
    if (s.isAgent && s.agent.configure) s.agent.configure(s.package);
}

void ReleasePackageInfo() {
    S().package = package::TGFileInfo();
}

const package::TGFileInfo& PackageInfo() {
    return S().package;
}

bool IsAutoUpdateProg() {
    return S().isAgent;
}

const std::string& WindowClassName() {
    return S().windowClass;
}

DWORD ProcessExitCode() {
    return S().exitCode;
}
void SetProcessExitCode(DWORD code) {
    S().exitCode = code;
}

void DoRunStubWin() {
    State& s = S();
    TraceLine("DoRunStubWin() --- Start");
    // The class is derived before the FindWindow test below, because it is the single-instance
    // key.
    s.windowClass = runmodes::WindowClassNameFor(s.isAgent, ExePath(false));
    // Queried before any branch runs, so handleParamOK learns whether the transient agent was
    // already up at the start of this run.
    const bool xRunning = runmodes::X_ExeIsRunning();
    TraceLine("X_ExeIsRunning=" + BoolText(xRunning));
    TraceLine("ThisIs_Plain_AutoUpdate_Exe=" + BoolText(runmodes::ThisIs_Plain_AutoUpdate_Exe()));
    TraceLine("ThisIs_X_AutoUpdate_Exe=" + BoolText(runmodes::ThisIs_X_AutoUpdate_Exe()));

    // An open window of this class means another instance; this run then only reaches the
    // handleParamOK step below.
    if (FindWindowA(s.windowClass.c_str(), nullptr) != nullptr) {
        ConsoleLine(win::ProcessIdText() + " ==== already running: " + s.windowClass);
    } else if (runmodes::ThisIs_Plain_AutoUpdate_Exe()) {
        if (s.agent.createAndRunXExe) s.agent.createAndRunXExe();
    } else if (runmodes::ThisIs_X_AutoUpdate_Exe()) {
        TraceLine("CheckTestMode");
        if (s.agent.checkTestMode) s.agent.checkTestMode(true);
        TraceLine("WinMain");
        RunMainWindow();
        TraceLine("DeleteMySelf");
        DeleteMySelf(false, false);
    } else if (runmodes::IsFirstSpanRun()) {
        SpanRelaunch();
    } else {
        RunMainWindow();
        if (runmodes::IsSpanRelaunch()) DeleteMySelf(true, false);
    }

    // Runs after every branch, the already-running one included, whenever this is the plain agent.
    if (runmodes::ThisIs_Plain_AutoUpdate_Exe() && s.agent.handleParamOK)
        s.agent.handleParamOK(xRunning);
    TraceLine("DoRunStubWin() --- End");
}

int RunStub() {
    const std::string pid = win::ProcessIdText();
    const std::string commandLine = CommandLineText();
    const std::string exe = ExePath(false);
    LoadPackageInfo();
    // Must follow LoadPackageInfo, since the mode test reads the package.
    if (runmodes::ThisIs_X_AutoUpdate_Exe()) SetTraceIndent(" X ");
    TraceLine("");
    TraceLine("");
    TraceLine("=== START === " + exe);
    TraceLine("CommandLine=" + commandLine);
    TraceLine("Agent Version=" + GetExeVersion(""));
    ConsoleLine(pid + " ==== ThisIs_AutoUpdateProg=" + BoolText(IsAutoUpdateProg()));

    DoRunStubWin();

    ReleasePackageInfo();
    return int(ProcessExitCode());
}

void EndTrace() {
    TraceLine("=== EXIT === " + ExePath(false));
    TraceLine("");
}

} // namespace entry
