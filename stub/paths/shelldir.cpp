/*
 * Finds the per-user and all-users shell folders (documents, application data, start menu,
 * programs, desktop). It asks two shell functions looked up at run time and falls back on paths
 * under the Windows directory, a profile folder, or the user and all-users folders derived here.
 * Each lookup passes its candidates in order to FirstFound. That returns the first candidate that
 * is an existing folder, or else the last candidate unchecked. SetShellFunctionsHidden makes both
 * shell queries return empty for the whole process, leaving only the fallback candidates.
 */
#include "stub/paths/shelldir.h"

#include "stub/util/paths.h"
#include "stub/util/sysinfo.h"
#include "stub/util/utils.h"
#include "win/fs.h"

#include <windows.h>

namespace shelldir {

namespace {

constexpr int kCsidlPersonal = 5;
constexpr int kCsidlPrograms = 2;
constexpr int kCsidlStartMenu = 11;
constexpr int kCsidlDesktopDirectory = 16;
constexpr int kCsidlCommonStartMenu = 22;
constexpr int kCsidlCommonPrograms = 23;
constexpr int kCsidlCommonDesktopDirectory = 25;
constexpr int kCsidlAppData = 26;
constexpr int kCsidlLocalAppData = 28;
constexpr int kCsidlCommonAppData = 35;
constexpr int kCsidlCommonDocuments = 46;
// OR'ed into the folder id given to SHGetFolderPathA, so the shell creates the folder if it does
// not exist yet.
constexpr int kCsidlFlagCreate = 0x8000;

using GetFolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
using GetSpecialFolderPathFn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);

// Set only through SetShellFunctionsHidden; while true, both shell queries return an empty string.
bool g_hidden = false;

// Both shell calls write into a caller buffer of MAX_PATH bytes by contract.
std::string FromBuffer(const std::string& buffer) {
    // The shell call writes a NUL-terminated path into the presized buffer, so the text ends at
    // the first NUL.
    return buffer.substr(0, buffer.find('\0'));
}

std::string ShellFolderPath(int csidl) {
    // Looked up on the first call and kept. A null pointer makes every later query return empty.
    static const GetFolderPathFn fn =
        win::LoadProc<GetFolderPathFn>("SHFolder.dll", "SHGetFolderPathA");
    if (g_hidden || !fn) return std::string();
    // One byte more than the MAX_PATH the call may write, so a NUL always remains.
    std::string buffer(MAX_PATH + 1, '\0');
    // Any non-zero HRESULT is taken as failure and yields an empty path.
    if (fn(nullptr, csidl | kCsidlFlagCreate, nullptr, 0, &buffer[0]) != 0) return std::string();
    return FromBuffer(buffer);
}

std::string ShellSpecialFolderPath(int csidl) {
    static const GetSpecialFolderPathFn fn =
        win::LoadProc<GetSpecialFolderPathFn>("shell32.dll", "SHGetSpecialFolderPathA");
    if (g_hidden || !fn) return std::string();
    std::string buffer(MAX_PATH + 1, '\0');
    // FALSE: this query never creates the folder.
    if (!fn(nullptr, &buffer[0], csidl, FALSE)) return std::string();
    return FromBuffer(buffer);
}

// The trailing backslash is dropped first, so "C:\\a\\b\\" gives "C:\\a". A path without a
// backslash gives empty.
std::string Parent(const std::string& path) {
    std::string p = PathSlash(path, false);
    size_t cut = p.rfind('\\');
    return cut == std::string::npos ? std::string() : p.substr(0, cut);
}

// A shell folder, then `parents` parent steps, each only from an existing folder.
std::string ShellWithParents(int csidl, int parents) {
    std::string v = ShellFolderPath(csidl);
    // Example: Personal "C:\\Users\\me\\Documents" with one step gives "C:\\Users\\me", with two
    // "C:\\Users". The loop stops once a value is not an existing folder, and the final test turns
    // such a value into empty.
    for (int i = 0; i < parents && win::IsFolder(PathSlash(v, true)); ++i)
        v = Parent(v);
    return win::IsFolder(PathSlash(v, true)) ? v : std::string();
}

std::string Below(const std::string& base, const std::string& name) {
    return PathSlash(base, true) + name;
}

std::string Result(const std::string& path, bool withSlash) {
    return PathSlash(path, withSlash);
}

// First found candidate among shell value and fallbacks; the last fallback
// stands when nothing exists.
std::string FirstFound(std::initializer_list<std::string> candidates) {
    // The loop keeps the latest candidate checked, so an empty list yields an empty string.
    std::string last;
    for (const std::string& c : candidates) {
        if (win::IsFolder(PathSlash(c, true))) return c;
        last = c;
    }
    return last;
}

} // namespace

void SetShellFunctionsHidden(bool hidden) {
    g_hidden = hidden;
}

std::string ProfilesDir(bool withSlash) {
    // <Windows>\\Profiles\\<registered owner> if that folder exists, otherwise the Windows folder
    // itself.
    std::string profiles = WindowsDir(true) + "Profiles\\" + RegisteredOwner();
    return Result(win::IsFolder(PathSlash(profiles, true)) ? profiles : WindowsDir(false),
                  withSlash);
}

std::string UserDir(bool withSlash) {
    // One step up from the personal documents folder; the profile folder stands in when that is
    // empty.
    std::string v = ShellWithParents(kCsidlPersonal, 1);
    return Result(v.empty() ? ProfilesDir(false) : v, withSlash);
}

std::string DocumentsAndSettingsDir(bool withSlash) {
    std::string v = ShellWithParents(kCsidlPersonal, 2);
    return Result(v.empty() ? ProfilesDir(false) : v, withSlash);
}

std::string AllUsersDir(bool withSlash) {
    // One step up from the common application data folder, or the Windows folder when that step
    // fails.
    std::string v = ShellWithParents(kCsidlCommonAppData, 1);
    return Result(v.empty() ? WindowsDir(false) : v, withSlash);
}

std::string UserAppDataDir(bool withSlash) {
    return Result(
        FirstFound({ShellFolderPath(kCsidlAppData), Below(ProfilesDir(false), "Application Data")}),
        withSlash);
}

std::string UserLocalAppDataDir(bool withSlash) {
    return Result(FirstFound({ShellFolderPath(kCsidlLocalAppData),
                              Below(ProfilesDir(false), "Application Data")}),
                  withSlash);
}

std::string AllUsersAppDataDir(bool withSlash) {
    return Result(FirstFound({ShellFolderPath(kCsidlCommonAppData),
                              Below(WindowsDir(false), "Application Data")}),
                  withSlash);
}

std::string MyDocumentsDir(bool withSlash) {
    return Result(
        FirstFound({ShellFolderPath(kCsidlPersonal), Below(ProfilesDir(false), "My Documents")}),
        withSlash);
}

std::string AllUsersDocumentsDir(bool withSlash) {
    return Result(
        FirstFound({ShellFolderPath(kCsidlCommonDocuments), Below(WindowsDir(false), "Documents")}),
        withSlash);
}

std::string UserStartMenuDir(bool withSlash) {
    // With no shell answer and no per-user Start Menu folder, the all-users path is returned
    // whether or not it exists.
    return Result(FirstFound({ShellSpecialFolderPath(kCsidlStartMenu), UserDir(true) + "Start Menu",
                              AllUsersDir(true) + "Start Menu"}),
                  withSlash);
}

std::string AllUsersStartMenuDir(bool withSlash) {
    return Result(FirstFound({ShellSpecialFolderPath(kCsidlCommonStartMenu),
                              AllUsersDir(true) + "Start Menu"}),
                  withSlash);
}

std::string UserStartProgramMenuDir(bool withSlash) {
    return Result(
        FirstFound({ShellSpecialFolderPath(kCsidlPrograms), UserDir(true) + "Start Menu\\Programs",
                    AllUsersDir(true) + "Start Menu\\Programs"}),
        withSlash);
}

std::string AllUsersStartProgramMenuDir(bool withSlash) {
    return Result(FirstFound({ShellSpecialFolderPath(kCsidlCommonPrograms),
                              AllUsersDir(true) + "Start Menu\\Programs"}),
                  withSlash);
}

std::string UserDesktopDir(bool withSlash) {
    return Result(FirstFound({ShellSpecialFolderPath(kCsidlDesktopDirectory),
                              UserDir(true) + "Desktop", AllUsersDir(true) + "Desktop"}),
                  withSlash);
}

std::string AllUsersDesktopDir(bool withSlash) {
    return Result(FirstFound({ShellSpecialFolderPath(kCsidlCommonDesktopDirectory),
                              AllUsersDir(true) + "Desktop"}),
                  withSlash);
}

} // namespace shelldir
