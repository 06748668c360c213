#pragma once
// Unit StubSetup: the setup folder, the space check and the run of the setup
// engine.
#include "core/package/tgfileinfo.h"

#include <windows.h>

#include <string>

// The temporary folder + "SETUP_" + the executable's DOS time, made afresh
// by this run on first use (another name when that one is not ours, see
// owned_folder.h); empty when no folder could be made.
const std::string& SetupFolder();
// DeleteTree of the setup folder, when it has been made; the next
// SetupFolder() makes a new one.
void RemoveSetupFolder();
// A fixed drive among C:, D:, E: with more room than the temporary drive, as
// "X:\TEMP" (or "X:\TEMP\TEMP" when that exists); empty when there is none.
const std::string& AltTempRoot();
// AltTempRoot + "_" + a random number, made afresh; empty without a root.
const std::string& AltSetupFolder();

// "_" + the current thread id.
std::string ThreadToken();
// The "ForcePrompt" registry value reads "1".
bool ForcePrompt();

// The package's space-required value for the cluster size of folder's volume.
double SpaceRequired(const package::TGFileInfo& pkg, const std::string& folder);
// Asks before extracting when the package says so or space is short; true = go on.
bool SpaceCheck(const std::string& targetFolder, const package::TGFileInfo& pkg);

// What the update agent's descriptors say of the product's two shortcuts,
// for the step after a successful installation: the links are read before
// the engine starts, the flags after it ended.
class ShortcutStep {
  public:
    virtual ~ShortcutStep() = default;
    virtual std::string StartUpLink() = 0;
    virtual std::string CheckforNewUpdateLink() = 0;
    virtual bool RemoveStartUpShortcut() = 0;
    virtual bool RemoveCheckForNewUpdateShortcut() = 0;
};
// The step of a setup that is not an agent's update: no links, nothing goes.
ShortcutStep& NoShortcutStep();

struct SetupRequest {
    std::string targetFolder;
    std::string packageFile;
    // The package file's info when the caller has read it already (the
    // running file's own); null: SetupRun reads it.
    const package::TGFileInfo* packageInfo = nullptr;
    // File name of the agent copy to write beside the payload; empty: none.
    std::string agentCopyName;
    // Hidden operation (false) asks nothing and shows nothing.
    bool foreground = true;
    std::string arguments;
    // The running stub is an update agent: the engine is told so.
    bool byAgent = false;
};

// Extracts the package file into the target folder and runs its entry marked
// "*"; true when the engine took the atom (deleted it). exitCode receives the
// engine's exit code (or the error that kept it from starting) once the
// engine step is reached, and is left alone otherwise.
bool SetupRun(const SetupRequest& request, ShortcutStep& shortcuts, DWORD& exitCode);
