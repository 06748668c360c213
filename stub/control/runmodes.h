#pragma once
// The run-mode predicates of the running stub: its package, file name,
// command line and the open windows.
#include "stub/control/run_state.h"

namespace runmodes {

// A window of the transient agent's class is open.
bool X_ExeIsRunning(const RunState& run);
bool ThisIs_Plain_AutoUpdate_Exe(const RunState& run);
bool ThisIs_X_AutoUpdate_Exe(const RunState& run);
bool IsFirstSpanRun(const RunState& run);
bool IsSpanRelaunch();

} // namespace runmodes
