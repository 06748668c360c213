/*
 * Resolves the standard Windows folders (Windows, system, fonts, program files, common files,
 * start menu, temp) and the folders tied to the running executable. Most answers come straight
 * from helpers or registry values. FontDir and WinSys16Dir fall back on folders under the Windows
 * directory when their first choice is not an existing folder. Every function takes withSlash and
 * passes it to PathSlash to decide whether the result ends in a backslash. OriginDir works out its
 * folder once per process and reuses it.
 */
#include "stub/paths/runtimedir.h"

#include "core/util/text.h"
#include "stub/util/paths.h"
#include "stub/util/registry.h"
#include "stub/util/utils.h"
#include "win/fs.h"

#include <windows.h>

namespace runtimedir {

namespace {

constexpr char kShellFoldersKey[] =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kCurrentVersionKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr char kStartMenuKey[] =
    "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Everything before the last backslash or slash, so "C:\\a\\b.exe" gives "C:\\a". The result is
// empty when the name holds neither.
std::string FolderOf(const std::string& file) {
    size_t cut = file.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : file.substr(0, cut);
}

} // namespace

std::string WinDir(bool withSlash) {
    return WindowsDir(withSlash);
}

std::string WinSysDir(bool withSlash) {
    return SystemDir(withSlash);
}

// Going by the erase at at - 1, LastPos counts from 1, and at > 0 means a match.
// "C:\\WINDOWS\\system32" becomes "C:\\WINDOWS\\system" if that folder exists. Otherwise
// <Windows>\\System is tried, and last the system folder itself.
std::string WinSys16Dir(bool withSlash) {
    std::string sys = SystemDir(false);
    int at = LastPos("32", sys);
    if (at > 0) {
        std::string cut = sys;
        cut.erase(static_cast<size_t>(at - 1), 2);
        if (win::IsFolder(PathSlash(cut, true))) return PathSlash(cut, withSlash);
    }
    std::string system = WindowsDir(true) + "System";
    if (win::IsFolder(PathSlash(system, true))) return PathSlash(system, withSlash);
    return PathSlash(sys, withSlash);
}

std::string FontDir(bool withSlash) {
    std::string v = RegReadString(kShellFoldersKey, "Fonts", "");
    // An empty or stale registry value falls back to <Windows>\\Fonts, which is returned
    // unchecked.
    if (!win::IsFolder(PathSlash(v, true))) v = WindowsDir(true) + "Fonts";
    return PathSlash(v, withSlash);
}

std::string ProgramFilesDir(bool withSlash) {
    return PathSlash(RegReadString(kCurrentVersionKey, "ProgramFilesDir", ""), withSlash);
}

std::string CommonFilesDir(bool withSlash) {
    return PathSlash(RegReadString(kCurrentVersionKey, "CommonFilesDir", ""), withSlash);
}

std::string StartMenuDir(bool withSlash) {
    return PathSlash(RegReadString(kStartMenuKey, "Start Menu", ""), withSlash);
}

std::string SrcDir(bool withSlash) {
    return ExeDir(withSlash);
}

std::string ServiceDir(bool withSlash) {
    return ExeDir(withSlash);
}

std::string OriginDir(bool withSlash) {
    // Computed on the first call only. It uses the folder of the unquoted /OriginExe command-line
    // value, or of this executable when that value is empty. Later calls reuse it whatever the
    // command line says.
    static const std::string origin = [] {
        std::string exe = Unquote(GetCmdValue("/OriginExe", ""), false);
        if (exe.empty()) exe = ExePath(false);
        return PathSlash(FolderOf(exe), false);
    }();
    return PathSlash(origin, withSlash);
}

std::string TempDirectory(bool withSlash) {
    return TempDir(withSlash);
}

std::string RunTimeDir(int, bool) {
    return std::string();
}

} // namespace runtimedir
