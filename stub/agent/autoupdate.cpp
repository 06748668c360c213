/*
 * Carries out one offered update from start to finish for the transient agent. It asks about
 * download and install as the update descriptor's flags and the check mode decide, downloads the
 * setup, shuts the running product down, runs the setup, and restores or keeps the offer stamp
 * according to the outcome. Message boxes go through Confirm and Warning, which use the callbacks
 * set by SetBoxes when present. Progress is announced through RelayMessage and AgentState, which
 * the control messages can read. ReStartAutoUpdateExe starts a fresh plain agent and closes this
 * window.
 */
#include "stub/agent/autoupdate.h"

#include "core/agent/update_rules.h"
#include "core/util/numbers.h"
#include "core/util/text.h"
#include "stub/agent/descriptors.h"
#include "stub/agent/processviewer.h"
#include "stub/agent/stubau.h"
#include "stub/control/mainwin.h"
#include "stub/control/progress.h"
#include "stub/control/trace.h"
#include "stub/paths/macros.h"
#include "stub/setup/stubsetup.h"
#include "stub/ui/kdebug.h"
#include "stub/ui/kmsgbox.h"
#include "stub/util/files.h"
#include "stub/util/paths.h"
#include "stub/util/utils.h"

#include <windows.h>

namespace autoupdate {

namespace {

// Empty by default; a set callback replaces the matching message box and receives the same text
// and caption.
Boxes g_boxes;

void Debug(const std::string& text) {
    // The process id is followed directly by the text, which begins with a blank.
    ConsoleLine(std::to_string(GetCurrentProcessId()) + text);
}

bool Confirm(int owner, const std::string& text) {
    const std::string caption = agent::original::Confirm();
    if (g_boxes.confirmYesNo) return g_boxes.confirmYesNo(owner, text, caption);
    return ConfirmYesNo(static_cast<MsgOwner>(owner), text, caption, 0, agent::original::CharSet(),
                        agent::original::BtnText());
}

void Warning(int owner, const std::string& text) {
    const std::string caption = agent::original::Attention();
    if (g_boxes.warningMsg) return g_boxes.warningMsg(owner, text, caption);
    WarningMsg(static_cast<MsgOwner>(owner), text, caption, 0, agent::original::CharSet(),
               agent::original::BtnText());
}

// Inform: a notice the user cannot decline; Ask: the answer; None: go on.
bool Confirmed(agent::Confirmation how, const std::string& text) {
    // Only Ask can stop the flow; Inform shows a notice under owner 2 and returns true.
    switch (how) {
    case agent::Confirmation::Inform:
        Warning(2, text);
        return true;
    case agent::Confirmation::Ask:
        return Confirm(0, text);
    case agent::Confirmation::None:
        break;
    }
    return true;
}

std::string FileNamePart(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Quoted, so that a folder with blanks cannot be taken for another program.
void StartProgram(const std::string& path, const std::string& arguments, int show) {
    const std::string command = "\"" + path + "\"" + arguments;
    WinExec(command.c_str(), static_cast<UINT>(show));
}

// Returns the running state after the shutdown.
int ShutDownProduct(const std::string& target, int running) {
    const std::string methodText = agent::info::ShutDownMethod();
    const agent::ShutDownMethod method = agent::ShutDownMethodOf(methodText);
    TraceLine("Shut Down Process() - START  (" + target + ")  Method: " + methodText);
    if (method == agent::ShutDownMethod::AskUser) {
        const std::string text =
            agent::WithProgramName(agent::AgentText("s15", ""), FileNamePart(target));
        ConsoleLine("s1=" + text + "<");
        // The notice repeats until the product's process is gone, so the user must end the product
        // before the update goes on; after that, none of the switch's methods applies.
        while (IsProcessRunning(target))
            Warning(0, text);
    }
    Debug(" ==== PerformAutoUpdate-8 ====");
    switch (method) {
    case agent::ShutDownMethod::WmClose:
        CloseProcessWindow(target, true, 0);
        break;
    case agent::ShutDownMethod::WmQuit:
        QuitProcessWindow(target, true);
        break;
    case agent::ShutDownMethod::Terminate:
        TerminateProcessByPath(target, true);
        break;
    default:
        break;
    }
    if (agent::WaitsAfterShutDown(method)) WaitProcessEnd(target, 0);
    Debug(" ==== PerformAutoUpdate-9 ====");
    TraceLine("Shut Down Process() - END");
    // The returned state tells the caller whether this shutdown ended a running product, which
    // later decides the restart.
    return agent::RunningStateAfterShutDown(running, IsProcessRunning(target));
}

} // namespace

void SetBoxes(const Boxes& boxes) {
    g_boxes = boxes;
}

std::string RestartCommand() {
    // The plain agent is started with the current override list, so the overrides survive the
    // restart.
    return "\"" + ExeDir(true) + stubau::Config().agentName +
           "\" /_ZZ=99 /WAIT=10 /TRANSIENT=" + agent::MakeOverrideList();
}

} // namespace autoupdate

namespace {

// The base descriptor names the product's shortcuts; the update descriptor
// says which of them go once the update is installed.
class AgentShortcuts : public ShortcutStep {
  public:
    std::string StartUpLink() override { return agent::original::StartUpLink(); }
    std::string CheckforNewUpdateLink() override {
        return agent::original::CheckforNewUpdateLink();
    }
    bool RemoveStartUpShortcut() override { return agent::info::RemoveStartUpShortcut(); }
    bool RemoveCheckForNewUpdateShortcut() override {
        return agent::info::RemoveCheckForNewUpdateShortcut();
    }
};

} // namespace

bool PerformAutoUpdate() {
    using namespace autoupdate;
    stubau::AgentStateData& state = stubau::State();
    TraceLine("PerformAutoUpdate() - START");
    bool installed = false;
    Debug(" ==== PerformAutoUpdate-4 ====");
    const std::string source = agent::info::DownloadURL_UPDATE();
    const std::string updateName = agent::info::NameOfUpdateFile();
    const std::string programName = agent::info::ProgramName();
    // Without a download address or an update file name, nothing is offered and the result is
    // false.
    if (!source.empty() && !updateName.empty()) {
        Debug(" ==== PerformAutoUpdate-5 ====");
        // The offer is settled by the user's no or by the installed update;
        // a failed download or setup, or a process ended on the way, leaves
        // the earlier stamp, so that the next check offers the update again.
        const int32_t offered = agent::original::Stamp();
        // The earlier stamp is written before any question, so every path below that does not
        // write offered back keeps it.
        agent::original::WriteStamp(state.StampBeforeOffer);
        agent::OfferTexts texts{agent::AgentText("s11", ""), agent::AgentText("s12", ""),
                                agent::AgentText("s13", ""), agent::AgentText("s18", ""),
                                agent::AgentText("s19", "")};
        const std::string offer = agent::WithProgramName(
            agent::OfferText(texts, agent::info::RequestConfirmationBeforeInstall(),
                             agent::info::RequestConfirmationBeforeDownloadForce()),
            programName);
        bool proceed =
            Confirmed(agent::ConfirmationOf(agent::info::RequestConfirmationBeforeDownload(),
                                            agent::info::RequestConfirmationBeforeDownloadForce(),
                                            state.CheckMode),
                      offer);
        WaitPumping(0, 500);
        // A no to the first question restores the stamp as it was read.
        if (!proceed) agent::original::WriteStamp(offered);
        if (proceed) {
            Debug(" ==== PerformAutoUpdate-6 ====");
            // AgentState 2 during the download and 3 during the setup are what control-message
            // reads of the agent state report.
            state.AgentState = 2;
            // The before and after relays bracket the download whether it succeeds or not.
            RelayMessage(relay::kFileDownload, relay::kBefore);
            std::string error;
            const bool downloaded = stubau::DownloadFileAU(source, updateName, 2, error);
            RelayMessage(relay::kFileDownload, relay::kAfter);

            const bool installForce = agent::info::RequestConfirmationBeforeInstallForce();
            const std::string question = agent::WithProgramName(
                agent::AgentText(installForce ? "s20" : "s14", ""), programName);
            // A failed download asks nothing and keeps the earlier stamp, because offered is
            // restored only after a download.
            proceed =
                downloaded &&
                Confirmed(agent::ConfirmationOf(agent::info::RequestConfirmationBeforeInstall(),
                                                installForce, state.CheckMode),
                          question);
            WaitPumping(0, 100);
            if (downloaded && !proceed) agent::original::WriteStamp(offered);
            // The setup file is the agent's folder plus the name part of NameOfUpdateFile; it is
            // handed to the setup and deleted afterwards, whatever the outcome.
            const std::string setupFile = ExeDir(true) + FileNamePart(updateName);
            if (proceed) {
                Debug(" ==== PerformAutoUpdate-7 ====");
                // The product's folders are set before the running-process path is expanded below.
                SetInstallationFolders(agent::original::TargetDir(), agent::original::SharedDir(),
                                       agent::original::AuxiliaryDir());
                const std::string target = ExpandMacros(agent::info::RunningProcess(), "\\");
                int running = IsProcessRunning(target) ? agent::kWasRunning : agent::kNotRunning;
                running = ShutDownProduct(target, running);
                // A restart is possible only when this shutdown ended a product that was running;
                // a product that was not running is not started afterwards.
                const bool restart =
                    agent::info::RestartProcess() && running == agent::kEndedByShutDown;

                const std::string arguments =
                    "/OriginalInfoFile=\"" + agent::UpdateDescriptorPath() + "\"";
                state.AgentState = 3;
                RelayMessage(relay::kUpdateRun, relay::kBefore);
                Debug(" ==== PerformAutoUpdate-10 ====");
                SetupRequest request;
                request.targetFolder = SetupFolder();
                request.packageFile = setupFile;
                request.agentCopyName = stubau::Config().agentName;
                request.foreground = !agent::info::BackgroundUpdate();
                request.arguments = arguments;
                request.byAgent = true;
                AgentShortcuts shortcuts;
                // SetupRun updates exitCode in place. Seeding it with the stored code means an
                // untouched value keeps that code, and LoopEnded later makes it the process exit
                // code.
                DWORD exitCode = state.ExitCode;
                installed = SetupRun(request, shortcuts, exitCode);
                state.ExitCode = exitCode;
                // The setup folder is removed after every run, installed or not.
                RemoveSetupFolder();
                Debug(" ==== PerformAutoUpdate-11 ====");
                RelayMessage(relay::kUpdateRun, relay::kAfter);

                if (installed) {
                    // The new version becomes the original version, so the next check compares
                    // against it.
                    agent::original::WriteVersionOriginal(agent::info::VersionNew());
                    agent::original::WriteStamp(offered);
                } else {
                    TraceLine("The update was not installed: it is offered again at the next "
                              "check");
                }
                DeleteFileA(setupFile.c_str());

                const std::string finish =
                    agent::WithProgramName(agent::AgentText("s16", ""), programName);
                bool runAgain = true;
                // Only AskRestart can clear runAgain; with Inform or None, the restart depends on
                // restart alone.
                switch (agent::FinishOf(installed, agent::info::InformFinish(), state.CheckMode,
                                        restart)) {
                case agent::Finish::AskRestart:
                    runAgain = Confirm(1, finish + agent::AgentText("s17", ""));
                    break;
                case agent::Finish::Inform:
                    Warning(1, finish);
                    break;
                case agent::Finish::None:
                    break;
                }
                Debug(" ==== PerformAutoUpdate-12 ====");
                ConsoleLine(BoolText(restart) + " " + BoolText(runAgain) + " >" + target + "<");
                if (restart && runAgain) StartProgram(target, "", SW_SHOW);
            }
        }
    }
    Debug(" ==== PerformAutoUpdate-13 ====");
    TraceLine("PerformAutoUpdate() - END    Result=" + BoolText(installed));
    return installed;
}

void ReStartAutoUpdateExe() {
    TraceLine(".. ReStartAutoUpdateExe() - Start");
    // A stop countdown above 0 skips the restart entirely.
    if (stubau::State().StopCountdown <= 0) {
        const std::string command = autoupdate::RestartCommand();
        TraceLine(".. WinExec - " + command);
        // The new plain agent is started hidden; after one second of pumping, this window is told
        // to close.
        WinExec(command.c_str(), SW_HIDE);
        WaitPumping(0, 1000);
        TraceLine(".. PostMessage(WM_DESTROY)");
        if (HWND window = mainwin::MainWindow()) PostMessageA(window, WM_DESTROY, 0, 0);
    }
    TraceLine(".. ReStartAutoUpdateExe() - End");
}
