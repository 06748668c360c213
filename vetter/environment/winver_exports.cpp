// The Windows version and platform exports.
#include "vetter/api/exports.h"
#include "vetter/api/guard.h"
#include "vetter/environment/os_kind.h"
#include "vetter/environment/windows_version.h"

#include "core/vetter/tables.h"

using vetter::Guarded;

// Guarded turns an exception into RET_FATAL_ERROR, the same code as a registry failure.
int GetWindowsVersion(int* major, int* minor, int* build) {
    return Guarded(int(vetter::RET_FATAL_ERROR),
                   [&] { return vetter::ReadWindowsVersion(major, minor, build); });
}

bool Get_Windows_Version_Info_REGISTRY(char* out) {
    // A null out gives false without reading the registry.
    return Guarded(false, [&] { return out && vetter::ReadRegistryVersionText(out); });
}

// The text is compared against SystemVersion, which runs the WMI query and the registry read anew
// on every call.
bool Is_GreaterEqual_WinMinVer(char* version) {
    return Guarded(false, [&] { return vetter::IsAtLeastSystemVersion(version); });
}

bool Is_LessEqual_WinMaxVer(char* version) {
    return Guarded(false, [&] { return vetter::IsAtMostSystemVersion(version); });
}

bool Is_Valid_Windows(char* data) {
    return Guarded(false, [&] { return vetter::IsValidWindows(data); });
}

// isWindows2008R2 and its alias Is_Win2008R2_OS ask GetVersionExA; the
// 2012 checks ask the system version.
bool isWindows2008R2() {
    return Guarded(false, [] { return vetter::IsWindows2008R2(); });
}
bool isWindows2012() {
    // Each 2012 check repeats the full WMI and registry version read.
    return Guarded(false, [] { return vetter::IsWindows2012(); });
}
bool isWindows2012R2() {
    return Guarded(false, [] { return vetter::IsWindows2012R2(); });
}
// Unlike the 2012 checks, this one touches neither WMI nor the registry.
bool Is_WinXP_OS() {
    return Guarded(false, [] { return vetter::IsWinXP(); });
}
bool Is_Win2000_OS() {
    return Guarded(false, [] { return vetter::IsWin2000(); });
}
bool Is_Win2008R2_OS() {
    return Guarded(false, [] { return vetter::IsWindows2008R2(); });
}
bool Is_Win2012_OS() {
    return Guarded(false, [] { return vetter::IsWindows2012(); });
}
bool Is_Win2012R2_OS() {
    return Guarded(false, [] { return vetter::IsWindows2012R2(); });
}

bool isOSTypeX86() {
    return Guarded(false, [] { return vetter::IsOsTypeX86(); });
}
bool isOSTypeX64() {
    return Guarded(false, [] { return vetter::IsOsTypeX64(); });
}

// True when the MiniNT key can be opened; no value in it is read.
bool Is_WinPE_OS() {
    return Guarded(false, [] { return vetter::IsWinPE(); });
}
