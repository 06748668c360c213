/*
 * Plugs the transient agent into the main window loop: each timer tick runs one step of the check
 * cycle, control messages go to the agent's handler, and the end of the window removes the setup
 * folder. RunTransientAgent sets up test mode and the overrides, runs the loop with this flow,
 * then deletes the copy.
 */
#include "stub/agent/agent_flows.h"

#include "stub/agent/agentproc.h"
#include "stub/agent/stubau.h"
#include "stub/control/mainwin.h"
#include "stub/control/trace.h"
#include "stub/net/inethttp.h"
#include "stub/setup/stubsetup.h"
#include "stub/util/files.h"

void TransientAgentFlow::DelayFirstTick(int ticks) {
    agentproc::SetAgentTimerCount(-ticks);
}

void TransientAgentFlow::Tick(HWND) {
    stubau::AgentTimerTick();
}

LRESULT TransientAgentFlow::ControlMessage(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    return agentproc::OnControlMessage(window, message, wParam, lParam);
}

void TransientAgentFlow::WindowDestroyed() {
    RemoveSetupFolder();
}

void TransientAgentFlow::LoopEnded() {
    ReleaseWinInet();
    // This is read after the loop, once the last setup has run.
    run_.exitCode = stubau::State().ExitCode;
}

void RunTransientAgent(RunState& run) {
    TraceLine("CheckTestMode");
    stubau::CheckTestMode(true);
    // The overrides handed over must be in place before the first check.
    agentproc::ApplyTransientOverrides();
    TraceLine("WinMain");
    TransientAgentFlow flow(run);
    mainwin::RunMainWindow(run.windowClass, run.package, flow);
    TraceLine("DeleteMySelf");
    DeleteMySelf(false, false);
}
