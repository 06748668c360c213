#include "stub/setup/setup_flows.h"

#include "core/util/text.h"
#include "stub/control/mainwin.h"
#include "stub/net/inethttp.h"
#include "stub/setup/stubsetup.h"
#include "stub/setup/websetup.h"
#include "stub/util/paths.h"
#include "stub/util/utils.h"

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

void SetupFlow::RunSetup(const std::string& agentCopyName) {
    const package::TGFileInfo& self = run_.package;
    // A first-disk stub holds no payload itself; started in place (by hand
    // with "/SpanCdLvl=2" or another level) it reads its first part.
    const std::string own = self.IsFirstDisk() ? ExePath(false) + ".001" : ExePath(false);
    const std::string named = Unquote(GetCmdValue("/SpanDiskFName1=", own), false);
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
