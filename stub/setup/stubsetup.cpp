/*
 * Runs one setup: picks the extraction folder, checks disk space, extracts the package and starts
 * the engine. It then waits for the engine process and its dialog window to end, and judges
 * success by whether the engine removed a global atom named for this run. Per-process state in S()
 * caches the setup folder and an alternative temp root and folder. SetupFolder is made on first
 * use, and RemoveSetupFolder resets it so a later run makes a fresh one. When the setup folder is
 * missing or short of room, SetupRun extracts into a folder on whichever of C:, D: and E: the
 * probe found with the most free space. That folder is deleted at the end.
 */
#include "stub/setup/stubsetup.h"

#include "core/control/runmodes.h"
#include "core/control/setupline.h"
#include "core/lang/langstrings.h"
#include "core/util/numbers.h"
#include "core/util/text.h"
#include "stub/control/mainwin.h"
#include "stub/control/progress.h"
#include "stub/lang/langstrings.h"
#include "stub/package/unpack.h"
#include "stub/package/win_file_source.h"
#include "stub/setup/spanrelaunch.h"
#include "stub/ui/kdebug.h"
#include "stub/ui/kmsgbox.h"
#include "stub/util/abort_request.h"
#include "stub/util/files.h"
#include "stub/util/owned_folder.h"
#include "stub/util/paths.h"
#include "stub/util/registry.h"
#include "stub/util/utils.h"
#include "win/errors.h"
#include "win/fs.h"
#include "win/handles.h"

#include <vector>

namespace {

// Setup folders are named this prefix plus the executable's DOS time value; SpanCopyFolder
// recognises a relaunch folder by it.
constexpr char kSetupFolderPrefix[] = "SETUP_";
constexpr char kSpanDiskKey[] = "HKEY_CURRENT_USER\\Software\\Kolvane\\Tarnix\\SpanDisk";
constexpr char kForcePromptValue[] = "ForcePrompt";
// Bounds passed to RandomBetween for the suffixes of probe and alternative folders.
constexpr int kRandomLow = 10000;
constexpr int kRandomHigh = 100000;
constexpr char kProbeFile[] = "\\~aa.tmp";
constexpr int kEnginePollMs = 500;
constexpr int kDialogPollMs = 100;

// Each *Made flag records that its string was worked out, so an empty answer is cached too and not
// computed again.
struct State {
    bool setupFolderMade = false;
    std::string setupFolder;
    bool altRootMade = false;
    std::string altRoot;
    bool altFolderMade = false;
    std::string altFolder;
};

State& S() {
    static State state;
    return state;
}

// Low word of the running file's DOS modification date-time (its time part).
unsigned ExeDosTime() {
    WIN32_FILE_ATTRIBUTE_DATA attr{};
    if (!GetFileAttributesExA(ExePath(false).c_str(), GetFileExInfoStandard, &attr)) return 0;
    FILETIME local{};
    WORD date = 0, time = 0;
    if (!FileTimeToLocalFileTime(&attr.ftLastWriteTime, &local) ||
        !FileTimeToDosDateTime(&local, &date, &time))
        return 0;
    return time;
}

void RemoveShortcut(bool remove, const std::string& link) {
    // Deletes only when asked, a link is named and the file exists.
    if (remove && !link.empty() && win::FileExists(link)) DeleteFileA(link.c_str());
}

// Empty links and no removals: SetupRun removes no shortcut with this step.
class NoShortcuts : public ShortcutStep {
  public:
    std::string StartUpLink() override { return std::string(); }
    std::string CheckforNewUpdateLink() override { return std::string(); }
    bool RemoveStartUpShortcut() override { return false; }
    bool RemoveCheckForNewUpdateShortcut() override { return false; }
};

// The relaunched copy of a first disk lies in the setup folder its first disk
// made for this run (see SpanRelaunch) and extracts there; empty for any
// other process. Only a copy started from there with the relaunch option
// qualifies, so a folder somebody else prepared is never taken for it.
std::string SpanCopyFolder() {
    // Without the relaunch option, the process is never treated as a relaunched copy.
    if (!runmodes::IsSpanRelaunchOf(CommandTail())) return std::string();
    const std::string name = ExePath(true);
    const std::string folder = ExeDir(false);
    const size_t cut = folder.find_last_of('\\');
    // The executable's folder must sit directly in the temp folder (compared without case), for
    // example %TEMP%\\SETUP_123\\.
    if (cut == std::string::npos || !SameText(folder.substr(0, cut + 1), TempDir(true)))
        return std::string();
    const std::string folderName = folder.substr(cut + 1);
    const std::string prefix = kSetupFolderPrefix;
    const std::string copyPrefix = kSpanCopyPrefix;
    // Both the folder name and the name from ExePath(true) must start with their prefixes.
    if (!SameText(folderName.substr(0, prefix.size()), prefix) ||
        !SameText(name.substr(0, copyPrefix.size()), copyPrefix))
        return std::string();
    return folder;
}

} // namespace

// Made once per run. A relaunched copy reuses its first disk's folder; any other process creates
// %TEMP%\\SETUP_<DOS time>.
const std::string& SetupFolder() {
    State& s = S();
    if (!s.setupFolderMade) {
        s.setupFolderMade = true;
        s.setupFolder = SpanCopyFolder();
        if (s.setupFolder.empty())
            s.setupFolder = CreateOwnedFolder(TempDir(true) + kSetupFolderPrefix +
                                              std::to_string(ExeDosTime()));
    }
    return s.setupFolder;
}

void RemoveSetupFolder() {
    State& s = S();
    if (!s.setupFolderMade) return;
    // An empty setup folder is only reset, not deleted.
    if (!s.setupFolder.empty()) DeleteTree(s.setupFolder, true, nullptr);
    // The next run in this process makes a folder of its own again.
    s.setupFolderMade = false;
    s.setupFolder.clear();
}

// For each fixed drive among C:, D: and E:, makes a fresh folder: C:\\TEMP, or C:\\TEMP\\TEMPnnnnn
// when C:\\TEMP exists. It writes a probe file there, notes the free space only if that file
// appeared, then deletes the folder again.
const std::string& AltTempRoot() {
    State& s = S();
    if (s.altRootMade) return s.altRoot;
    s.altRootMade = true;
    const char letters[] = {'C', 'D', 'E'};
    double noted[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const std::string root = std::string(1, letters[i]) + ":\\";
        if (GetDriveTypeA(root.c_str()) != DRIVE_FIXED) continue;
        std::string folder = std::string(1, letters[i]) + ":\\TEMP";
        // Any local user may have prepared the TEMP folder: never through a
        // link, and only into a probe folder made here.
        if (win::IsLinkOrFile(folder)) continue;
        // An existing TEMP folder is left alone: the probe goes below it.
        if (win::IsFolder(folder))
            folder += "\\TEMP" + std::to_string(RandomBetween(kRandomLow, kRandomHigh));
        // A drive whose folder cannot be created, for example because the name is taken, is left
        // out.
        if (!CreateDirectoryA(folder.c_str(), nullptr)) continue;
        const std::string probe = folder + kProbeFile;
        WriteFileText(probe, "aa", 0, false, nullptr);
        if (win::FileExists(probe)) noted[i] = DiskFree(folder);
        DeleteTree(folder, true, nullptr);
    }
    const std::string temp = TempDir(true);
    // '\0' when there is no temp folder, so any probed drive counts as different.
    const char t = temp.empty() ? '\0' : UpperChar(temp[0]);
    char best = t;
    double most = 0;
    for (int i = 0; i < 3; ++i) {
        // Strictly greater: ties keep the earlier letter, and a drive noted with 0 is never
        // chosen.
        if (noted[i] > most) {
            most = noted[i];
            best = letters[i];
        }
    }
    // Stays empty when no probe succeeded or the best drive is the temp folder's own. Example:
    // temp on C:, D: has the most free space, so the root is "D:\\TEMP", or "D:\\TEMP\\TEMP" if
    // that folder exists.
    if (best != t) {
        s.altRoot = std::string(1, best) + ":\\TEMP";
        if (win::IsFolder(s.altRoot)) s.altRoot += "\\TEMP";
    }
    return s.altRoot;
}

const std::string& AltSetupFolder() {
    State& s = S();
    if (!s.altFolderMade) {
        s.altFolderMade = true;
        const std::string& root = AltTempRoot();
        // For example "D:\\TEMP_12345" beside root "D:\\TEMP"; stays empty when there is no
        // alternative root.
        if (!root.empty())
            s.altFolder = CreateOwnedFolder(root + "_" +
                                            std::to_string(RandomBetween(kRandomLow, kRandomHigh)));
    }
    return s.altFolder;
}

// The same token names this run's atom and the engine dialog's window class.
std::string ThreadToken() {
    return setupline::ThreadTokenFor(GetCurrentThreadId());
}

bool ForcePrompt() {
    // True only for the exact value "1"; a missing value reads as "0".
    return RegReadString(kSpanDiskKey, kForcePromptValue, "0") == "1";
}

double SpaceRequired(const package::TGFileInfo& pkg, const std::string& folder) {
    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    uint32_t cluster = 0;
    // The first three characters, as in "C:\\". The cluster size stays 0 when the folder is empty
    // or the query fails.
    const std::string root = folder.substr(0, 3);
    if (!root.empty() &&
        GetDiskFreeSpaceA(root.c_str(), &sectors, &bytes, &freeClusters, &clusters))
        cluster = sectors * bytes;
    return pkg.SpaceRequiredForCluster(cluster);
}

bool SpaceCheck(const std::string& targetFolder, const package::TGFileInfo& pkg) {
    const double required = SpaceRequired(pkg, targetFolder);
    const double available = DiskFree(targetFolder);
    const setupline::SpaceTexts texts{
        GetLangString(pkg, lang::kSpaceIntro), GetLangString(pkg, lang::kSpaceShort),
        GetLangString(pkg, lang::kSpaceRequired), GetLangString(pkg, lang::kSpaceAvailable),
        GetLangString(pkg, lang::kSpaceContinue)};
    const std::string message =
        setupline::SpaceQuestion(texts, pkg.AlwaysShowSpaceMessage(), targetFolder, required,
                                 available, LocaleDecimalSeparator());
    // An empty message means no question needs asking.
    if (message.empty()) return true;
    return ConfirmYesNo(0, message, GetLangString(pkg, lang::kConfirm), 0, LangCharset(pkg),
                        GetLangString(pkg, lang::kButtons));
}

ShortcutStep& NoShortcutStep() {
    static NoShortcuts none;
    return none;
}

bool SetupRun(const SetupRequest& request, ShortcutStep& shortcuts, DWORD& exitCode) {
    const std::string& targetFolder = request.targetFolder;
    const std::string& packageFile = request.packageFile;
    const bool foreground = request.foreground;
    package::TGFileInfo readInfo;
    // The package is read from disk only when the caller did not pass it.
    if (!request.packageInfo) readInfo = package::ReadPackageInfo(packageFile);
    const package::TGFileInfo& pkg = request.packageInfo ? *request.packageInfo : readInfo;
    bool carryOn = true;
    bool result = false;
    if (pkg.ShowActivityBar()) mainwin::ShowActivityBar(true);
    mainwin::SetStatusText(GetLangString(pkg, lang::kExtracting), LangFontName(pkg),
                           LangCharset(pkg), LangFontSize(pkg));

    std::string target = targetFolder;
    // The alternative root is asked for, and the drives probed, only when the target is not a
    // folder or lacks room.
    if ((!win::IsFolder(target) || !(SpaceRequired(pkg, target) < DiskFree(target))) &&
        !AltTempRoot().empty())
        target = AltSetupFolder();

    ConsoleLine(std::string("========= ForegroundOp=") + BoolText(foreground) + " ==========");
    // A hidden run skips the space question and always carries on.
    if (foreground) carryOn = SpaceCheck(target, pkg);

    if (carryOn) {
        const std::string diskPrompt = GetLangString(pkg, lang::kInsertDisk);
        const std::string title = GetLangString(pkg, lang::kAttention);
        const std::string buttons = GetLangString(pkg, lang::kButtons);
        const int charset = LangCharset(pkg);
        if (foreground) mainwin::ShowMainWindow(true);
        WaitPumping(1, 1000);
        bool checkPassed = false;
        std::string runEntry;
        const std::string error =
            Extract(packageFile, target, request.agentCopyName, checkPassed, ProgressRelay,
                    diskPrompt, title, buttons, charset, ForcePrompt(), runEntry);
        if (!error.empty()) ConsoleLine(win::ProcessIdText() + " " + error);
        WaitPumping(0, 1000);
        // Whatever started the setup must not take an extraction that failed
        // or was stopped for a success.
        if (!error.empty() || !checkPassed)
            exitCode = AbortRequested() ? ERROR_CANCELLED : ERROR_INSTALL_FAILURE;

        if (!runEntry.empty() && checkPassed) {
            const std::string token = ThreadToken();
            setupline::EngineCall call;
            call.targetFolder = target;
            call.runEntry = runEntry;
            call.arguments = request.arguments;
            call.threadToken = token;
            call.exePath = ExePath(false);
            call.isAgent = request.byAgent;
            std::string commandLine = setupline::EngineCommandLine(call);
            const std::string startUpLink = shortcuts.StartUpLink();
            const std::string checkLink = shortcuts.CheckforNewUpdateLink();
            ConsoleLine(win::ProcessIdText() + " ==== WinExec(Engine.exe) >>" + commandLine + "<<");

            const std::string atomName = setupline::kAtomPrefix + token;
            // A run that ended before its engine took the atom left it behind,
            // and thread ids come round again: a copy of it would still be
            // there after this engine's success. No live run shares our id.
            for (int i = 0; i < 256; ++i) {
                const ATOM stale = GlobalFindAtomA(atomName.c_str());
                if (stale == 0) break;
                GlobalDeleteAtom(stale);
            }
            // The engine reports success by deleting this atom.
            win::GlobalAtom atom(GlobalAddAtomA(atomName.c_str()));
            STARTUPINFOA si{};
            si.cb = sizeof si;
            si.dwFlags = STARTF_USESHOWWINDOW;
            si.wShowWindow = WORD(foreground ? SW_SHOW : SW_HIDE);
            PROCESS_INFORMATION pi{};
            std::vector<char> cl(commandLine.begin(), commandLine.end());
            cl.push_back('\0');
            // Named, so that the system does not search for it; a name the
            // system would complete (no ".exe") is left to the system.
            const std::string program = setupline::EngineProgramPath(call);
            // With a null application name, CreateProcessA takes the program from the command
            // line.
            const char* application = win::FileExists(program) ? program.c_str() : nullptr;
            const BOOL started = CreateProcessA(application, cl.data(), nullptr, nullptr, FALSE, 0,
                                                nullptr, nullptr, &si, &pi);
            const DWORD startError = started ? 0 : GetLastError();
            win::Handle process(started ? pi.hProcess : nullptr);
            win::Handle thread(started ? pi.hThread : nullptr);
            mainwin::ShowMainWindow(false);
            WaitPumping(0, 1000);
            if (process) {
                // The handle, not the exit code, tells whether it runs: an
                // engine may well end with 259 (STILL_ACTIVE).
                while (WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT)
                    WaitPumping(0, kEnginePollMs);
                DWORD code = 0;
                // If the exit code cannot be read, exitCode keeps its earlier value.
                if (GetExitCodeProcess(process.get(), &code)) exitCode = code;
            } else {
                // Not left as 0: a caller must not take this for success.
                ConsoleLine(win::ProcessIdText() +
                            " ==== Engine not started: " + win::ErrorText(startError));
                exitCode = startError;
            }
            const std::string dialogClass = setupline::kDialogClassPrefix + token;
            // The engine's dialog may outlive its process; this waits until no window of this
            // run's class remains.
            while (FindWindowA(dialogClass.c_str(), nullptr) != nullptr)
                PumpMessages(kDialogPollMs);
            WaitPumping(0, 1000);

            // Success means the atom is gone, whatever exit code the engine gave.
            result = GlobalFindAtomA(atomName.c_str()) == 0;
            // The engine deleted it: its number may belong to another atom by now.
            if (result) atom.release();
            atom.reset();
            ConsoleLine(win::ProcessIdText() + " ==== SetupRun: atom taken=" + BoolText(result) +
                        " exit code=" + std::to_string(exitCode));
            if (result) {
                RemoveShortcut(shortcuts.RemoveStartUpShortcut(), startUpLink);
                RemoveShortcut(shortcuts.RemoveCheckForNewUpdateShortcut(), checkLink);
            }
        }
        // The check-failure message is shown even for a hidden run.
        if (!checkPassed)
            ErrorMsg(0, GetLangString(pkg, lang::kBadCrc), GetLangString(pkg, lang::kError),
                     charset, buttons);
    }
    // Only one made for this run: asking for it here would probe the drives.
    if (S().altFolderMade && !S().altFolder.empty()) DeleteTree(S().altFolder, true, nullptr);
    // False when the space question was declined, extraction gave no run entry or failed its
    // check, or the engine left the atom.
    return result;
}
