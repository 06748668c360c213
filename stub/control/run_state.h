#pragma once
// What the process knows of its run, read once at the start and handed to
// the flow that runs: the running executable's package, whether it is an
// update agent, the main window's class and the exit code the process ends
// with. The run's close request is the one flag of stub/util/abort_request.h.
#include "core/package/tgfileinfo.h"

#include <windows.h>

#include <string>

struct RunState {
    package::TGFileInfo package;
    bool isAgent = false;
    // The main window's class and the single-instance key.
    std::string windowClass;
    // 0 unless a setup run stores the engine's exit code.
    DWORD exitCode = 0;

    // The agent's file name (parameter-block item 2), trimmed.
    std::string AgentName() const;
};

// Reads the package of exePath and derives the flags and the window class.
RunState ReadRunState(const std::string& exePath);
