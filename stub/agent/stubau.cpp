/*
 * Drives the update agent: a timer tick decides whether a check is due, downloads the update
 * descriptor, ranks the result, then shows a notice or hands over to the auto-update flow. State
 * lives in module globals: g_config set through SetAgentConfig, g_state shared through State(),
 * and replaceable hooks for the follow-up flows, message boxes and the tick source. DownloadFileAU
 * is the single download path: a file reachable as source\name is copied, otherwise it is fetched
 * over HTTP as source/name, and notices and packages must pass the secret-token check, packages
 * also the publisher check. In test mode the test URL replaces the source in each download and
 * size check, and no HTTP request is made.
 */
#include "stub/agent/stubau.h"

#include "core/agent/check_rules.h"
#include "core/util/dates.h"
#include "core/util/numbers.h"
#include "core/util/regtext.h"
#include "core/util/switches.h"
#include "core/util/text.h"
#include "stub/agent/autoupdate.h"
#include "stub/agent/descriptors.h"
#include "stub/agent/informdlg.h"
#include "stub/control/mainwin.h"
#include "stub/control/progress.h"
#include "stub/control/trace.h"
#include "stub/net/commutils.h"
#include "stub/net/inethttp.h"
#include "stub/package/win_file_source.h"
#include "stub/trust/publisher.h"
#include "stub/ui/kdebug.h"
#include "stub/ui/kmsgbox.h"
#include "stub/util/abort_request.h"
#include "stub/util/files.h"
#include "stub/util/paths.h"
#include "stub/util/registry.h"
#include "stub/util/utils.h"

#include "core/package/token.h"
#include "win/errors.h"
#include "win/fs.h"

#include <windows.h>

namespace stubau {

namespace {

AgentConfig g_config;
AgentStateData g_state;
// Fills each hook left empty with the real flow, so SetHandOvers may replace only some of them.
HandOvers WithRealFlows(HandOvers h) {
    if (!h.performAutoInform) h.performAutoInform = [] { PerformAutoInform(); };
    if (!h.performAutoUpdate) h.performAutoUpdate = PerformAutoUpdate;
    if (!h.reStartAutoUpdateExe) h.reStartAutoUpdateExe = ReStartAutoUpdateExe;
    return h;
}

HandOvers g_handOvers = WithRealFlows({});
Boxes g_boxes;
std::function<uint32_t()> g_ticks;

void Debug(const std::string& text) {
    ConsoleLine(win::ProcessIdText() + text);
}

std::string FileNamePart(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// An installed confirmYesNo hook answers instead of a message box.
bool Confirm(const std::string& text) {
    if (g_boxes.confirmYesNo) return g_boxes.confirmYesNo(text, agent::original::Confirm());
    return ConfirmYesNo(1, text, agent::original::Confirm(), 0, agent::original::CharSet(),
                        agent::original::BtnText());
}

void Error(const std::string& text) {
    if (g_boxes.errorMsg) return g_boxes.errorMsg(text, agent::original::Error());
    ErrorMsg(0, text, agent::original::Error(), agent::original::CharSet(),
             agent::original::BtnText());
}

void Warning(int owner, const std::string& text) {
    if (g_boxes.warningMsg) return g_boxes.warningMsg(owner, text, agent::original::Attention());
    WarningMsg(static_cast<MsgOwner>(owner), text, agent::original::Attention(), 0,
               agent::original::CharSet(), agent::original::BtnText());
}

// The replaceable tick source lets the test-mode read schedule be driven without the real clock.
uint32_t Ticks() {
    return g_ticks ? g_ticks() : GetTickCount();
}

std::string DescriptorPath() {
    return agent::UpdateDescriptorPath();
}

// A descriptor cut short, binary or without its section reads as defaults;
// the trace says which number was taken as 0.
void TraceUnreadableNumber(const std::string& file, const char* section, const char* key) {
    const std::string text = Trim(ReadIniString(file, section, key, ""));
    // Parsing with two different defaults tells a real number from a fallback: "12" gives 12 both
    // times and returns, while "abc" gives -1 and -2 and is traced. Empty text is traced as well.
    if (!text.empty() && TextToInt64(text, -1) == TextToInt64(text, -2)) return;
    TraceLine(std::string("Not readable: [") + section + "] " + key + " in " + file +
              " (taken as 0)");
}

} // namespace

void SetAgentConfig(const AgentConfig& config) {
    g_config = config;
    agent::SetDescriptorItem(config.descriptorItem);
}

const AgentConfig& Config() {
    return g_config;
}

AgentStateData& State() {
    return g_state;
}

void ResetState() {
    g_state = AgentStateData();
}

void SetHandOvers(const HandOvers& handOvers) {
    g_handOvers = WithRealFlows(handOvers);
}

void SetBoxes(const Boxes& boxes) {
    g_boxes = boxes;
}

void SetTickSource(std::function<uint32_t()> ticks) {
    g_ticks = std::move(ticks);
}

// The registry is read only when TestModeReadDue allows it; lastTestModeRead is updated on every
// call, whether or not a read happened.
bool CheckTestMode(bool force) {
    uint32_t now = Ticks();
    if (agent::TestModeReadDue(force, now, g_state.lastTestModeRead)) {
        std::string mode = RegReadString(kTestModeKey, "TestMode", "0");
        std::string date = RegReadString(kTestModeKey, "TestModeDate", "");
        g_state.TestModeURL = RegReadString(kTestModeKey, "TestModeURL", "");
        g_state.TestMode = agent::TestModeFor(mode, date, DateText(NowSerial()));
    }
    g_state.lastTestModeRead = now;
    return g_state.TestMode;
}

// ForceCheck counts for one status only and is cleared once it has been used.
int32_t ShotTimeStatus() {
    agent::ShotInputs in;
    in.probeEnabled = g_state.ProbeEnabled;
    in.forceCheck = g_state.ForceCheck;
    in.testMode = g_state.TestMode;
    in.now = agent::NowSeconds();
    in.last = agent::original::ProbeSecondsLast();
    in.interval = agent::original::ProbeSecondsInterval();
    int32_t result = agent::ShotStatus(in);
    g_state.ForceCheck = false;
    return result;
}

// Forces a fresh test-mode read so the question names the source actually used; declining sets
// status to 0, which stops the check.
void AskBeforeCheck(int32_t& status) {
    bool test = CheckTestMode(true);
    std::string source = test ? g_state.TestModeURL : g_config.updateLocation;
    std::string text = agent::CheckQuestionText(
        agent::AgentText("s22", ""), agent::AgentText("s23", ""), agent::AgentText("s24", ""),
        source, CheckTestMode(true), agent::original::ProgramName());
    if (!Confirm(text)) status = 0;
}

// tickBusy drops ticks that arrive while one is running, since boxes and waits inside a tick keep
// the message loop turning.
void AgentTimerTick() {
    if (g_state.tickBusy) return;
    g_state.tickBusy = true;
    if (g_state.JustDownloadInfo) {
        ConsoleLine("-------------- JustDownloadInfoFile ---------------");
        g_state.JustDownloadInfo = false;
        JustDownloadInfoFile();
    } else {
        SetMsgBoxFont(agent::original::FontName(), agent::original::FontSize(),
                      agent::original::CharSet());
        g_state.AgentState = 0;
        // CheckMode 2 is turned into 1; with 1, TimerCount goes to 0 and then to 1 below, so a
        // user-requested check runs on this very tick.
        if (g_state.CheckMode == 2) g_state.CheckMode = 1;
        if (g_state.CheckMode == 1) g_state.TimerCount = 0;
        // The loop ends after this tick; the rest of the tick still runs.
        if (g_state.StopCountdown == 0) PostQuitMessage(0);
        // A negative StopCountdown is left alone and means no countdown; starting at 1, the first
        // tick leaves 0 and the second posts the quit and leaves -1.
        if (g_state.StopCountdown >= 0) --g_state.StopCountdown;
        ++g_state.TimerCount;
        Debug(" AutoUpdateTimerCount=" + std::to_string(g_state.TimerCount));
        if (g_state.TimerCount > 0) {
            CheckTestMode(false);
            int32_t status = ShotTimeStatus();
            Debug(" ShotTimeStatus=" + std::to_string(status));
            // Status 2 turns further probing off, yet this check still runs.
            if (status == 2) g_state.ProbeEnabled = false;
            if (status > 0 && (g_state.CheckMode == 1 || agent::ConfirmBeforeCheck()))
                AskBeforeCheck(status);
            if (status > 0) PerformShot();
            // The user-requested mode lasts a single tick.
            if (g_state.CheckMode == 1) g_state.CheckMode = 0;
        }
    }
    g_state.AgentState = 0;
    g_state.tickBusy = false;
}

// The probe time is written even when the download failed. Only a ladder result of kLevelOk
// updates the re-ask time and the stamp, keeping the previous stamp in StampBeforeOffer;
// AutoInform 1 then shows a notice, otherwise the update runs and the restart follows only if it
// reports true.
void PerformShot() {
    Debug(" Fire  " + DateTimeText(" ", NowSerial()));
    CheckTestMode(true);
    g_state.AgentState = 1;
    RelayMessage(relay::kDescriptorDownload, relay::kBefore);
    std::string error;
    bool fetched = DownloadFileAU(g_config.updateLocation, DescriptorPath(), 1, error);
    RelayMessage(relay::kDescriptorDownload, relay::kAfter);
    agent::original::WriteProbeSecondsLast(agent::NowSeconds());

    int32_t level = 0;
    std::string text;
    bool performed = GetOkToPerformAU(fetched, level, text);
    if (performed) {
        Debug(" ==== PerformShot-1 ====");
        agent::original::WriteReAskSecondsLast(agent::NowSeconds());
        g_state.StampBeforeOffer = agent::original::Stamp();
        agent::original::WriteStamp(agent::info::Stamp());
        if (agent::info::AutoInform() == 1) {
            g_handOvers.performAutoInform();
        } else if (g_handOvers.performAutoUpdate()) {
            g_handOvers.reStartAutoUpdateExe();
        }
        Debug(" ==== PerformShot-2 ====");
    }

    // Only user-requested checks explain a failure: a missing connection comes first, then the
    // download error, and otherwise the s21 warning, which carries the ladder level and its text
    // in developer mode.
    if (g_state.CheckMode == 1) {
        WaitPumping(0, 1000);
        mainwin::ShowMainWindow(false);
        if (!performed) {
            Debug(" TestMode=" + BoolText(g_state.TestMode) +
                  " InternetConnected=" + BoolText(IsInternetConnected()));
            std::string reason;
            if (!g_state.TestMode && !CheckInternetConnection(reason)) {
                std::string message = agent::AgentText("s2", "");
                if (!reason.empty()) message += "<P><P>" + reason;
                Error(message);
            } else if (!g_state.TestMode && !error.empty()) {
                Error(error);
            } else {
                std::string message = agent::AgentText("s21", "");
                if (IsDeveloperMode())
                    message += "<P><P>(" + std::to_string(level) + " - " + text + ")   ";
                Warning(1, message);
            }
        }
    }
}

// Traces unreadable version numbers first, so a level caused by a number read as 0 can be
// explained. Returns true only for kLevelOk and hands back the level and its text for messages.
bool GetOkToPerformAU(bool downloaded, int32_t& level, std::string& text) {
    TraceUnreadableNumber(agent::BaseDescriptorPath(), "OriginalSetup", "VersionOriginal");
    if (downloaded) TraceUnreadableNumber(DescriptorPath(), "NewSetup", "VersionNew");
    agent::LadderFacts f;
    f.downloaded = downloaded;
    f.versionOriginal = agent::original::VersionOriginal();
    f.versionNew = agent::info::VersionNew();
    f.stampUpdate = agent::info::Stamp();
    f.stampBase = agent::original::Stamp();
    f.userRequested = g_state.CheckMode == 1;
    f.reAskDue = ReAskDue;
    f.validForVersion = IsValidForVersion;
    f.sizeMatches = [] {
        return CheckDownloadSize(agent::info::DownloadURL_UPDATE(), agent::info::NameOfUpdateFile(),
                                 agent::info::NameOfInformFile());
    };
    level = agent::LadderLevel(f);
    text = agent::LevelText(level);
    Debug(" GetOkToPerformAU=" + std::to_string(level));
    TraceLine("GetOkToPerformAU = " + std::to_string(level) + " - " + text);
    return level == agent::kLevelOk;
}

bool ReAskDue() {
    return agent::ReAskDueAt(agent::NowSeconds(), agent::original::ReAskSecondsInterval(),
                             agent::original::ReAskSecondsLast());
}

bool IsValidForVersion() {
    return agent::IsValidForVersionText(agent::info::ValidVersions(),
                                        agent::original::VersionOriginal());
}

// For a notice, the inform file's name and size are compared instead of the update's. A local file
// keeps only its low 32 bits, read as a signed value; actual stays -1 when there is neither a
// local file nor a connection, or in test mode without one.
bool CheckDownloadSize(const std::string& source, const std::string& updateName,
                       const std::string& informName) {
    int64_t expected = agent::info::SizeOfUpdateFile();
    std::string name = updateName;
    if (agent::info::AutoInform() == 1) {
        name = informName;
        expected = agent::info::SizeOfInformFile();
    }
    name = FileNamePart(name);
    std::string from = g_state.TestMode ? g_state.TestModeURL : source;
    int64_t actual = -1;
    std::string tested = from + "\\" + name;
    if (win::FileExists(tested)) {
        actual = static_cast<int32_t>(static_cast<uint32_t>(FileSizeByName(tested)));
    } else if (!g_state.TestMode && IsInternetConnected()) {
        tested = from + "/" + name;
        actual = HTTP_GetFileSize(tested);
    }
    if (agent::SizeWithinTolerance(actual, expected)) return true;
    TraceLine("  InfoSize=" + std::to_string(expected) + "  HttpSize=" + std::to_string(actual) +
              "  URL=" + tested);
    return false;
}

bool JustDownloadInfoFile() {
    RelayMessage(relay::kDescriptorDownload, relay::kBefore);
    std::string error;
    bool result = DownloadFileAU(g_config.updateLocation, DescriptorPath(), 1, error);
    RelayMessage(relay::kDescriptorDownload, relay::kAfter);
    return result;
}

// Kind 2 takes the token from the package information; any other kind takes it from the
// unscrambled notice text. The result is compared with the configured token.
bool CheckSecretToken(const std::string& file, int kind) {
    std::string theirs;
    if (kind == 2) {
        theirs = package::ReadPackageInfo(file).Token(false);
    } else {
        theirs = agent::NoticeToken(Unscramble(ReadFilePart(file, 0, 0)));
    }
    return package::TokensMatch(theirs, g_config.token);
}

// Kind 1 is the descriptor, kept as content and written to the executable's folder; kind 3 the
// notice and kind 2 the package, both written there as target. Returns true only for received
// descriptor content, or for a produced target that passed its checks; error holds the reason
// otherwise.
bool DownloadFileAU(const std::string& sourceIn, const std::string& fileNameIn, int kind,
                    std::string& error) {
    error.clear();
    bool ok = false;
    std::string content;
    const std::string fileName = FileNamePart(fileNameIn);
    const std::string source = g_state.TestMode ? g_state.TestModeURL : sourceIn;
    std::string path = source + "\\" + fileName;
    Debug(" DownloadFileAU: " + path);
    TraceLine("TestMode=" + BoolText(g_state.TestMode));
    TraceLine("Download START: " + path);

    // Progress is shown only for a package download on a user-requested check, when the descriptor
    // asks for confirmation before downloading.
    const bool show =
        kind == 2 && agent::info::RequestConfirmationBeforeDownload() && g_state.CheckMode == 1;
    if (show) mainwin::ShowMainWindow(true);
    agent::StatusText status = agent::DownloadStatusText(kind);
    mainwin::SetStatusText(agent::AgentText(status.key, status.def), agent::original::FontName(),
                           agent::original::CharSet(), agent::original::FontSize());

    // Kind 1 has no target file: only its content matters here.
    const std::string target = kind == 1 ? std::string() : ExeDir(true) + fileName;
    // Whether this call produced the target: an older file of that name
    // must not pass for a download.
    bool produced = false;
    if (win::FileExists(path)) {
        content = ReadFilePart(path, 0, 0);
        if (kind != 1 && !content.empty()) {
            produced = WriteFileText(target, content, 0, false, nullptr);
            if (show) {
                ProgressRelay(0, 0, 10, 0, 1, "");
                for (int i = 0; i < 10; ++i) {
                    ProgressRelay(1, 0, 0, 0, 0, "");
                    WaitPumping(0, 300);
                }
                ProgressRelay(0, 0, 0, 0, 0, "");
            }
        }
    } else if (!g_state.TestMode && IsInternetConnected()) {
        WaitPumping(0, 500);
        path = source + "/" + fileName;
        // Clears an earlier abort so it cannot end this download.
        SetAbortRequested(false);
        // The main window is passed only for user-requested checks.
        HWND window = g_state.CheckMode == 1 ? mainwin::MainWindow() : nullptr;
        HTTP_DownloadFile_Incremental(window, path, target, content, &ProgBar(), error);
        produced = error.empty() && kind != 1 && win::FileExists(target);
        WaitPumping(0, 500);
    }
    if (show) mainwin::ShowMainWindow(false);
    TraceLine("Download END:   " + path);

    if (kind == 1) {
        // Descriptor content is passed to ErrorPageMessage, which may fill error; only content
        // with no error counts as success.
        if (error.empty() && !content.empty()) ErrorPageMessage("", content, path, "", error);
        ok = error.empty() && !content.empty();
        // Why a check found nothing must be readable afterwards.
        if (!ok) TraceLine("ERROR: " + (error.empty() ? "nothing received from " + path : error));
        WriteFileText(ExeDir(true) + fileName, content, 0, false, nullptr);
        if (!error.empty() && error[0] == '3') error.clear();
    } else {
        // Nothing fetched (a missing file in test mode): no success and no
        // token message.
        if (error.empty() && produced) {
            ok = true;
            // A token mismatch deletes the file and reports the error, so nothing unchecked stays
            // behind.
            if (!CheckSecretToken(target, kind)) {
                ok = false;
                ErrorPageMessage(target, "", path, "Bad Secret Token!", error);
                DeleteFileA(target.c_str());
                TraceLine("ERROR: " + error);
                Error(error);
            }
            if (ok && kind == 2) {
                // Only packages get the publisher check, and only after the token matched.
                const trust::Verdict verdict = trust::CheckPublisher(target);
                Debug(" ==== Publisher check: " + verdict.reason);
                TraceLine("Publisher check: " + verdict.reason);
                if (!verdict.allowed) {
                    ok = false;
                    error = agent::AgentText(
                        "s36", "The update is not signed by the publisher of this program.<P>It "
                               "was not installed.");
                    DeleteFileA(target.c_str());
                    TraceLine("ERROR: " + error);
                    Error(error);
                }
            }
        }
        // Errors that ended a produced file were already traced above; this traces the remaining
        // ones.
        if (!error.empty() && !ok && !produced) TraceLine("ERROR: " + error);
        // The failure warning appears only when the descriptor asks for confirmation before
        // downloading, and it says whether the user aborted the download.
        if (!error.empty() && path.size() > 2 && agent::info::RequestConfirmationBeforeDownload()) {
            std::string message = agent::DownloadFailureText(
                AbortRequested(), path, agent::AgentText("s3", "File Download Aborted!"),
                agent::AgentText("s4", "File not Found!"),
                agent::AgentText("s5", "Unable to Download File!"));
            TraceLine("ATTENTION: " + message);
            Warning(0, message);
        }
    }
    return ok;
}

} // namespace stubau
