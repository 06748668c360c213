/*
 * Builds a RunState for one executable path: it reads that file's package once, takes the agent
 * flag from it, and derives the window class from the flag and path; exitCode is left at 0.
 */
#include "stub/control/run_state.h"

#include "core/control/runmodes.h"
#include "core/util/text.h"
#include "stub/package/win_file_source.h"

std::string RunState::AgentName() const {
    return Trim(package.AgentName());
}

RunState ReadRunState(const std::string& exePath) {
    RunState run;
    run.package = package::ReadPackageInfo(exePath);
    run.isAgent = run.package.IsAutoUpdateAgent();
    run.windowClass = runmodes::WindowClassNameFor(run.isAgent, exePath);
    return run;
}
