/*
 * Runs both sides of the agent's two-process scheme. The plain agent copies its own executable to
 * the transient path, starts the copy hidden and forwards its stop, peer and test requests to it
 * as posted window messages. In the copy, OnControlMessage takes those messages and changes the
 * shared check-cycle state in stubau, or decodes a control code through ControlDispatch. Reads and
 * writes of control items go to the agent::original values.
 */
#include "stub/agent/agentproc.h"

#include "core/agent/agent_control.h"
#include "core/util/text.h"
#include "stub/agent/autoupdate.h"
#include "stub/agent/descriptors.h"
#include "stub/agent/informdlg.h"
#include "stub/agent/processviewer.h"
#include "stub/agent/stubau.h"
#include "stub/control/progress.h"
#include "stub/control/runmodes.h"
#include "stub/control/trace.h"
#include "stub/ui/kdebug.h"
#include "stub/util/paths.h"
#include "stub/util/utils.h"
#include "win/errors.h"
#include "win/fs.h"

namespace agentproc {

namespace {

std::string AgentName() {
    return stubau::Config().agentName;
}

std::string RunningFileName() {
    const std::string exe = ExePath(false);
    size_t cut = exe.find_last_of("\\/:");
    return cut == std::string::npos ? exe : exe.substr(cut + 1);
}

void Post(const std::string& target, UINT message, WPARAM wParam, LPARAM lParam) {
    // No window means no copy to tell; the plain agent ends anyway.
    PostProcessMessage(target, true, message, wParam, lParam);
}

// Items without a reader, None included, read as 0.
int64_t ReadItem(agent::ControlItem item) {
    using I = agent::ControlItem;
    switch (item) {
    case I::VersionOriginal:
        return agent::original::VersionOriginal();
    case I::VersionNew:
        return agent::info::VersionNew();
    case I::AgentState:
        return stubau::State().AgentState;
    case I::ProbeSecondsInterval:
        return agent::original::ProbeSecondsInterval();
    case I::ReAskSecondsInterval:
        return agent::original::ReAskSecondsInterval();
    case I::ProbeSecondsLast:
        return agent::original::ProbeSecondsLast();
    case I::ReAskSecondsLast:
        return agent::original::ReAskSecondsLast();
    case I::None:
        break;
    }
    return 0;
}

// Only the four interval and last-time items can be written; any other item is ignored.
void WriteItem(agent::ControlItem item, int64_t value) {
    using I = agent::ControlItem;
    switch (item) {
    case I::ProbeSecondsInterval:
        agent::original::WriteProbeSecondsInterval(value);
        break;
    case I::ReAskSecondsInterval:
        agent::original::WriteReAskSecondsInterval(value);
        break;
    case I::ProbeSecondsLast:
        agent::original::WriteProbeSecondsLast(value);
        break;
    case I::ReAskSecondsLast:
        agent::original::WriteReAskSecondsLast(value);
        break;
    default:
        break;
    }
}

} // namespace

std::string TransientPath() {
    return ExeDir(true) + agent::kCopyPrefix + AgentName();
}

void CreateAndRun_X_Exe(const RunState& run) {
    TraceLine("CreateAndRun_X_Exe() --- Start");
    const std::string zz = GetCmdValue(agent::kRestartOption, "");
    ConsoleLine(win::ProcessIdText() + " CreateAndRun_X_Exe-1 " + zz);
    // In restart mode the copy is made even while one is running.
    const bool restartMode = zz == agent::kRestartModeValue;
    // Comparing the running file name with the agent name stops the transient copy, whose name
    // carries the prefix, from copying itself again.
    if (run.isAgent && (restartMode || !runmodes::X_ExeIsRunning(run)) &&
        SameTextTrim(RunningFileName(), AgentName())) {
        ConsoleLine(win::ProcessIdText() + " CreateAndRun_X_Exe-2");
        const int64_t wait = GetCmdInt(agent::kWaitOption, 0);
        TraceLine("Wait " + std::to_string(wait) + " SEC");
        // The wait is in seconds and runs only while 1000 times it fits an int; 2,147,483 seconds
        // or more means no wait at all, not a capped one.
        if (wait > 0 && wait < INT32_MAX / 1000) WaitPumping(0, static_cast<int>(wait * 1000));

        const std::string transient = TransientPath();
        CopyFileA(ExePath(false).c_str(), transient.c_str(), FALSE);
        TraceLine("Create X_ File ");

        const std::string arguments = agent::CopyArguments(GetCmdValue(agent::kTransientOption, ""),
                                                           GetCmdValue(agent::kDelayOption, ""));
        TraceLine("WinExec: " + transient + arguments);
        // Quoted, so that a folder with blanks cannot be taken for another program.
        const std::string command = "\"" + transient + "\"" + arguments;
        WinExec(command.c_str(), SW_HIDE);

        // This process waits only when options were given. It pumps messages and polls every
        // kCopyStartPollMs until the copy's process appears or kCopyStartWaitMs have passed.
        if (!CommandTail().empty()) {
            const int64_t start = TickMs();
            while (!IsProcessRunning(transient) && TickMs() - start < agent::kCopyStartWaitMs)
                WaitPumping(0, agent::kCopyStartPollMs);
        }
    }
    TraceLine("CreateAndRun_X_Exe() --- End");
}

void HandleParamOK(bool copyWasRunning) {
    TraceLine("HandleParamOK() --- Start");
    const std::string x = TransientPath();
    // Each request is posted only when the copy's file exists; a missing copy gets nothing.
    const bool exists = win::FileExists(x);

    // A value of -1 marks an absent option, so a stop value of 0 is still forwarded; the copy
    // stores wParam as its stop countdown.
    const int64_t stop = GetCmdInt(agent::kStopOption, -1);
    if (stop >= 0 && exists) {
        TraceLine("PostProcessMessage(wm_ShutDown) to: " + x);
        Post(x, kShutDownMsg, static_cast<WPARAM>(stop), 0);
    }

    const std::string peer = GetCmdValue(agent::kPeerOption, "");
    if (!peer.empty() && exists) {
        // The peer option becomes a window handle and a message number, carried in wParam and
        // lParam and taken apart again by OnControlMessage.
        const agent::PeerTarget t = agent::PeerTargetOf(peer);
        TraceLine("PostProcessMessage(wm_LocalMsg) to: " + x + " - " + t.list);
        Post(x, kLocalMsg, static_cast<WPARAM>(t.window), static_cast<LPARAM>(t.number));
    }

    const int64_t test = GetCmdInt(agent::kTestOption, -1);
    if (test >= 0 && exists) {
        TraceLine("PostProcessMessage(wm_AgentMsg) to: " + x + " - " + "AU_PerformUpdateCycle (" +
                  std::to_string(test) + ")");
        Post(x, kAgentMsg, 31, static_cast<LPARAM>(test));
        // A copy started only for this request ends at its third idle tick.
        if (!copyWasRunning && test > 0) Post(x, kShutDownMsg, 2, 0);
    }

    const std::string overrides = GetCmdValue(agent::kTransientOverridesOption, "");
    // The overrides also apply in this process.
    if (!overrides.empty()) agent::ApplyOverrideList(overrides);
    TraceLine("HandleParamOK() --- End");
}

int32_t ControlDispatch(int64_t code, int64_t messageValue) {
    // The code selects an action and, for that action, an item or an override index; the message
    // value is decoded separately.
    const agent::ControlCode what = agent::ControlCodeOf(code);
    const int64_t value = agent::ControlValueOf(messageValue);
    stubau::AgentStateData& state = stubau::State();
    using A = agent::ControlAction;
    switch (what.action) {
    case A::Read:
        // Only reads return a value; every other action answers 0.
        return agent::ControlResultOf(ReadItem(what.item));
    case A::Write:
        WriteItem(what.item, value);
        break;
    case A::Override:
        agent::SetOverride(what.overrideIndex, value);
        break;
    case A::StopCountdown:
        state.StopCountdown = static_cast<int32_t>(value);
        break;
    case A::ForceCheck:
        state.ForceCheck = true;
        // CheckMode 2 marks a user-requested test; PerformAutoUpdate passes it on when it decides
        // which questions to ask and how to finish.
        state.TimerCount = agent::ForcedTimerCount(state.TimerCount);
        if (value == agent::kUserRequestedTest) state.CheckMode = 2;
        break;
    case A::JustDownloadInfo:
        state.JustDownloadInfo = true;
        break;
    case A::None:
        break;
    }
    return 0;
}

LRESULT OnControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kShutDownMsg:
        ConsoleLine(win::ProcessIdText() + " wm_ShutDown " +
                    std::to_string(static_cast<int32_t>(wParam)));
        // ReStartAutoUpdateExe checks this countdown: while it is above 0, no restart is started.
        stubau::State().StopCountdown = static_cast<int32_t>(wParam);
        return 0;
    case kLocalMsg: {
        HWND peer = reinterpret_cast<HWND>(wParam);
        ConsoleLine(win::ProcessIdText() + " wm_LocalMsg " +
                    std::to_string(static_cast<int64_t>(wParam)) + ":" +
                    std::to_string(static_cast<int64_t>(lParam)));
        // The peer is set first so that the two relays that follow reach it: the copy's window
        // handle, then the message number the peer can send back to query the agent.
        SetRelayPeer(peer, static_cast<UINT>(lParam));
        RelayMessage(relay::kMainWindow, reinterpret_cast<LPARAM>(window));
        RelayMessage(relay::kQueryMessage, kAgentMsg);
        return 0;
    }
    case kAgentMsg:
        // The result goes back as the message's return value, which only a sent message, not a
        // posted one, delivers to its sender.
        return static_cast<LRESULT>(
            ControlDispatch(static_cast<int64_t>(wParam), static_cast<int64_t>(lParam)));
    default:
        return 0;
    }
}

void SetAgentTimerCount(int count) {
    stubau::State().TimerCount = count;
}

void ApplyTransientOverrides() {
    const std::string overrides = GetCmdValue(agent::kTransientOverridesOption, "");
    if (overrides.empty()) return;
    TraceLine("ApplyOverrideList: " + overrides);
    agent::ApplyOverrideList(overrides);
}

void ConfigureAgent(const package::TGFileInfo& package) {
    // The agent name is stored trimmed; this is the name TransientPath and the copy check use.
    stubau::SetAgentConfig({package.UpdateLocation(), package.DescriptorName(),
                            package.Token(false), Trim(package.AgentName())});
}

} // namespace agentproc
