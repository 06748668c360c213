/*
 * Answers the stub's run-mode questions for a RunState. The agent-file tests compare this
 * process's own path with the package's agent name, the span tests read the command tail, and
 * X_ExeIsRunning looks for an open window of the transient agent's class.
 */
#include "stub/control/runmodes.h"

#include "core/control/runmodes.h"
#include "stub/util/paths.h"
#include "stub/util/utils.h"

#include <windows.h>

namespace runmodes {

bool X_ExeIsRunning(const RunState& run) {
    const std::string cls = XAgentClassName(run.package.AgentName());
    return FindWindowA(cls.c_str(), nullptr) != nullptr;
}

bool ThisIs_Plain_AutoUpdate_Exe(const RunState& run) {
    return IsPlainAgentFile(run.isAgent, ExePath(false), run.package.AgentName());
}

bool ThisIs_X_AutoUpdate_Exe(const RunState& run) {
    return IsXAgentFile(run.isAgent, ExePath(false), run.package.AgentName());
}

bool IsFirstSpanRun(const RunState& run) {
    return IsFirstSpanRunOf(run.package.IsFirstDisk(), CommandTail());
}

// Needs no RunState: the answer depends only on the command tail.
bool IsSpanRelaunch() {
    return IsSpanRelaunchOf(CommandTail());
}

} // namespace runmodes
