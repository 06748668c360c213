/*
 * Finds running processes by executable path or name and acts on them: tells whether one runs,
 * waits for it to end, posts messages to its main window or terminates it. How processes are
 * listed follows the Windows version: tasklist output on Windows 8 and later, psapi calls on other
 * NT systems, and a toolhelp snapshot otherwise. The psapi functions are loaded at run time and
 * cached in function-local statics. Matching a candidate against the target and its short path
 * form is left to CandidateMatches, TargetShortForm and IdFromNameList. FindProcessMainWindow
 * gathers the process's top-level windows into a TAnalizer and lets it pick the best one.
 */
#include "stub/agent/processviewer.h"

#include "core/process/analizer.h"
#include "core/process/matching.h"
#include "core/process/tasklist.h"
#include "core/util/text.h"
#include "stub/util/paths.h"
#include "stub/util/process.h"
#include "stub/util/sysinfo.h"
#include "stub/util/utils.h"
#include "win/handles.h"

#include <memory>
#include <vector>

namespace {

constexpr DWORD kQueryAndRead = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ; // 0x410
// The id buffer grows by 1024 bytes, that is 256 ids, per attempt.
constexpr DWORD kIdListStep = 1024;
constexpr WPARAM kCloseWParam = 15;
constexpr LPARAM kCloseLParam = 255;
constexpr DWORD kTasklistLimitMs = 60000;

using EnumProcessesFn = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
using ModuleNameFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);

// Process ids, the buffer grown until the answer no longer fills it.
std::vector<DWORD> ProcessIds() {
    static const EnumProcessesFn enumProcesses =
        win::LoadProc<EnumProcessesFn>("psapi.dll", "EnumProcesses");
    if (enumProcesses == nullptr) return {};
    // EnumProcesses does not report the size it needs, and a reply that fills the buffer may be
    // cut short: 1024 bytes returned for 1024 offered means trying again with 2048.
    for (DWORD bytes = kIdListStep;; bytes += kIdListStep) {
        std::vector<DWORD> ids(bytes / sizeof(DWORD));
        DWORD returned = 0;
        if (!enumProcesses(ids.data(), bytes, &returned)) return {};
        if (returned < bytes) {
            ids.resize(returned / sizeof(DWORD));
            return ids;
        }
    }
}

// A module name of the process, without a length limit of its own.
std::string ModuleName(ModuleNameFn fn, HANDLE process, HMODULE module) {
    if (fn == nullptr) return std::string();
    for (DWORD size = 260; size <= 32768; size *= 2) {
        std::vector<char> buffer(size);
        DWORD n = fn(process, module, buffer.data(), size);
        if (n == 0) return std::string();
        if (n < size - 1) return std::string(buffer.data(), n);
    }
    return std::string();
}

ModuleNameFn FullNameFn() {
    static const ModuleNameFn fn = win::LoadProc<ModuleNameFn>("psapi.dll", "GetModuleFileNameExA");
    return fn;
}
ModuleNameFn BaseNameFn() {
    static const ModuleNameFn fn = win::LoadProc<ModuleNameFn>("psapi.dll", "GetModuleBaseNameA");
    return fn;
}

// One shared function object, so the reference handed to the matching helpers stays valid for the
// whole program.
const ShortFormFn& ShortForms() {
    static const ShortFormFn fn = [](const std::string& p) { return ShortPathOf(p); };
    return fn;
}

uint32_t FindByTasklist(const std::string& target) {
    std::string error, output;
    DWORD code = 0;
    // A tasklist that hangs must not hold the agent for good: a listing
    // takes well under a second.
    RunCaptured(SystemDir(true) + "tasklist.exe", "/FO csv", SW_HIDE, nullptr, nullptr, 0, error,
                output, code, kTasklistLimitMs);
    return TasklistProcessId(output, target);
}

// Walks the ids from last to first and returns the first match, or 0. Processes that cannot be
// opened for query and read are skipped.
uint32_t FindByPsapi(const std::string& target, bool fullPathOnly) {
    static const EnumProcessModulesFn enumModules =
        win::LoadProc<EnumProcessModulesFn>("psapi.dll", "EnumProcessModules");
    if (enumModules == nullptr) return 0;
    const std::string targetShort = TargetShortForm(target, ShortForms());
    const std::vector<DWORD> ids = ProcessIds();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        win::Handle process(OpenProcess(kQueryAndRead, FALSE, *it));
        if (!process) continue;
        HMODULE module = nullptr;
        DWORD needed = 0;
        // A buffer for a single module handle yields only the first module listed for the process,
        // which is then used for both names.
        if (!enumModules(process.get(), &module, sizeof module, &needed)) continue;
        ProcessCandidate c;
        c.fullName = ModuleName(FullNameFn(), process.get(), module);
        // With fullPathOnly, kNameHidden takes the place of the real base name in the comparison.
        c.baseName = fullPathOnly ? kNameHidden : ModuleName(BaseNameFn(), process.get(), module);
        if (c.fullName.empty() && c.baseName.empty()) continue;
        if (CandidateMatches(target, targetShort, c, ShortForms())) return *it;
    }
    return 0;
}

// Unlike FindByPsapi, it looks at every snapshot entry, so the last matching one wins.
uint32_t FindByToolhelp(const std::string& target, bool fullPathOnly) {
    const std::string targetShort = TargetShortForm(target, ShortForms());
    uint32_t found = 0;
    for (const SnapshotProcess& p : ProcessSnapshot()) {
        ProcessCandidate c;
        c.fullName = p.exeFile;
        c.baseName = fullPathOnly ? kNameHidden : FileNamePart(p.exeFile);
        if (CandidateMatches(target, targetShort, c, ShortForms())) found = p.processId;
    }
    return found;
}

// The id IsProcessRunning and TerminateProcessByPath act on.
uint32_t IdByNameList(const std::string& target, bool fullPaths) {
    // Systems that are not NT always use the toolhelp snapshot, with base names allowed.
    if (!IsWinNT()) return FindByToolhelp(target, false);
    // Only XP lists full paths; there the whole target is compared with them.
    const bool fullList = fullPaths && IsWinXP();
    return IdFromNameList(ProcessNameList(fullPaths), target, ShortForms(), fullList);
}

// Carries the process id and the analyzer through the LPARAM of EnumWindows to CollectWindow.
struct Collect {
    DWORD processId;
    TAnalizer* analizer;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
    Collect& c = *reinterpret_cast<Collect*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == c.processId) c.analizer->Add(reinterpret_cast<uintptr_t>(window));
    // TRUE keeps the enumeration going over every top-level window.
    return TRUE;
}

HWND AsWindow(TAnalizer::Window w) {
    return reinterpret_cast<HWND>(w);
}

} // namespace

// The first call asks for the size including the terminator; n above that size means the answer
// grew between the two calls. Any failure, including a path that does not exist, gives an empty
// string.
std::string ShortPathOf(const std::string& path) {
    if (path.empty()) return std::string();
    DWORD size = GetShortPathNameA(path.c_str(), nullptr, 0);
    if (size == 0) return std::string();
    std::vector<char> buffer(size + 1);
    DWORD n = GetShortPathNameA(path.c_str(), buffer.data(), size + 1);
    if (n == 0 || n > size) return std::string();
    return std::string(buffer.data(), n);
}

ProcessListing CurrentProcessListing() {
    if (IsWin8OrLater()) return ProcessListing::Tasklist;
    return IsWinNT() ? ProcessListing::Psapi : ProcessListing::Toolhelp;
}

uint32_t FindProcessId(const std::string& target, bool fullPathOnly) {
    switch (CurrentProcessListing()) {
    case ProcessListing::Tasklist:
        return FindByTasklist(target);
    case ProcessListing::Psapi:
        return FindByPsapi(target, fullPathOnly);
    case ProcessListing::Toolhelp:
        break;
    }
    return FindByToolhelp(target, fullPathOnly);
}

// Builds "|name=id|name=id|", for example "|System Idle Process=0|explorer.exe=1234|". Before XP
// the list comes from ProcessList instead. Processes that cannot be opened end with an empty name
// and are left out.
std::string ProcessNameList(bool fullPaths) {
    if (!IsWinXP()) return ProcessList(true, false);
    std::string list = "|";
    for (DWORD id : ProcessIds()) {
        std::string name;
        // Id 0 cannot be opened, so it gets a fixed name.
        if (id == 0) {
            name = "System Idle Process";
        } else {
            win::Handle process(OpenProcess(kQueryAndRead, FALSE, id));
            // A null module asks for the main executable's path.
            if (process) name = ModuleName(FullNameFn(), process.get(), nullptr);
            if (!fullPaths) name = FileNamePart(name);
        }
        if (!name.empty()) list += name + "=" + std::to_string(id) + "|";
    }
    return list;
}

bool IsProcessRunning(const std::string& target) {
    return IdByNameList(Unquote(target, true), false) != 0;
}

void WaitProcessEnd(const std::string& target, uint32_t ms) {
    const std::string t = Unquote(target, true);
    // A wait of 0 means one second; the process is checked again until the limit passes.
    const DWORD limit = ms == 0 ? 1000 : ms;
    const DWORD start = GetTickCount();
    do {
        if (!IsProcessRunning(t)) return;
        WaitPumping(0, 100);
        // Elapsed time by subtraction, so the tick counter's wrap does not end the wait.
    } while (GetTickCount() - start <= limit);
}

// An empty title matches any title; there is no time limit, so this returns only once no such
// window exists.
void WaitWhileWindowExists(const std::string& className, const std::string& title) {
    while (FindWindowA(className.c_str(), title.empty() ? nullptr : title.c_str()) != nullptr)
        PumpMessages(100);
}

HWND FindProcessMainWindow(const std::string& target, bool fullPathOnly) {
    const uint32_t id = FindProcessId(target, fullPathOnly);
    if (id == 0) return nullptr;
    auto analizer = std::make_unique<TAnalizer>(id);
    Collect c{id, analizer.get()};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&c));
    TAnalizer::WindowFacts facts;
    // The analyzer gets its window queries as functions, with window handles carried as integers.
    facts.topOwner = [](TAnalizer::Window w) {
        return reinterpret_cast<TAnalizer::Window>(TopOwner(AsWindow(w)));
    };
    facts.hasTitle = [](TAnalizer::Window w) { return !WindowTextOf(AsWindow(w)).empty(); };
    facts.visible = [](TAnalizer::Window w) { return IsWindowVisible(AsWindow(w)) != FALSE; };
    analizer->Score(facts);
    return AsWindow(analizer->Best());
}

bool PostProcessMessage(const std::string& target, bool fullPathOnly, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    HWND window = FindProcessMainWindow(target, fullPathOnly);
    if (window == nullptr) return false;
    // The result of PostMessageA is not checked: true only means a window was found.
    PostMessageA(window, message, wParam, lParam);
    return true;
}

void CloseProcessWindow(const std::string& target, bool fullPathOnly, uint32_t waitMs) {
    PostProcessMessage(target, fullPathOnly, WM_CLOSE, kCloseWParam, kCloseLParam);
    if (waitMs > 0) WaitProcessEnd(target, waitMs);
}

void QuitProcessWindow(const std::string& target, bool fullPathOnly) {
    PostProcessMessage(target, fullPathOnly, WM_QUIT, kCloseWParam, kCloseLParam);
}

// Uses the same name-list lookup as IsProcessRunning and ends the process with exit code 0; false
// when no id is found, it cannot be opened for termination or termination fails.
bool TerminateProcessByPath(const std::string& target, bool fullPathOnly) {
    const uint32_t id = IdByNameList(target, fullPathOnly);
    if (id == 0) return false;
    win::Handle process(OpenProcess(PROCESS_TERMINATE, FALSE, id));
    if (!process) return false;
    return TerminateProcess(process.get(), 0) != FALSE;
}
