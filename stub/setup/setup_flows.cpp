#include "stub/setup/setup_flows.h"

#include "core/lang/langstrings.h"
#include "core/util/text.h"
#include "stub/control/mainwin.h"
#include "stub/net/inethttp.h"
#include "stub/setup/stubsetup.h"
#include "stub/lang/langstrings.h"
#include "stub/setup/websetup.h"
#include "stub/trust/publisher.h"
#include "stub/ui/kdebug.h"
#include "stub/ui/kmsgbox.h"
#include "stub/util/paths.h"
#include "stub/util/utils.h"
#include "win/errors.h"

void SetupWindowFlow::Tick(HWND) {
    mainwin::StopMainTimer();
    const package::TGFileInfo& self = run_.package;
    RunSetup(self.WriteAgentCopy() ? self.AgentName() : std::string());
    RemoveSetupFolder();
    PostQuitMessage(0);
}

void SetupWindowFlow::WindowDestroyed() {
    RemoveSetupFolder();
}

void SetupWindowFlow::LoopEnded() {
    ReleaseWinInet();
}

bool SetupFlow::PublisherAllows(const std::string& package) const {
    const trust::Verdict verdict = trust::CheckPublisher(package);
    ConsoleLine(win::ProcessIdText() + " ==== Publisher check: " + verdict.reason);
    if (verdict.allowed) return true;
    const package::TGFileInfo& self = run_.package;
    if (!(HasCmdWord("/hide") || self.RunHidden()))
        ErrorMsg(0, GetLangString(self, lang::kUntrustedPackage), GetLangString(self, lang::kError),
                 LangCharset(self), GetLangString(self, lang::kButtons));
    return false;
}

void SetupFlow::RunSetup(const std::string& agentCopyName) {
    const package::TGFileInfo& self = run_.package;
    // A first-disk stub holds no payload itself; started in place (by hand
    // with "/SpanCdLvl=2" or another level) it reads its first part.
    const std::string own = self.IsFirstDisk() ? ExePath(false) + ".001" : ExePath(false);
    const std::string named = Unquote(GetCmdValue("/SpanDiskFName1=", own), false);
    // A package named on the command line is not this file: it runs only
    // when it comes from this program's publisher.
    if (!named.empty() && named != own && !PublisherAllows(named)) return;
    SetupRequest request;
    request.targetFolder = SetupFolder();
    request.packageFile = named.empty() ? own : named;
    // The running file's package was read at the start.
    if (request.packageFile == ExePath(false)) request.packageInfo = &self;
    request.agentCopyName = agentCopyName;
    request.foreground = !(HasCmdWord("/hide") || self.RunHidden());
    request.arguments = CommandTail();
    request.byAgent = run_.isAgent;
    SetupRun(request, NoShortcutStep(), run_.exitCode);
}

void WebSetupFlow::RunSetup(const std::string& agentCopyName) {
    WebSetupStart(run_, agentCopyName);
}
