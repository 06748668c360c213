#pragma once
// The Windows version and platform: WMI's answer overruled by the registry's
// CurrentVersion and CurrentBuildNumber, GetVersionExA for the older checks,
// and the preinstallation environment. Reads the registry in its default view
// only, so it stays below the operating-system kind.
#include "core/vetter/winver.h"

namespace vetter {

// GetWindowsVersion: RET_OK, or RET_FATAL_ERROR when the registry cannot be
// read (WMI's parts, if any, then remain). Null outputs are allowed.
int ReadWindowsVersion(int* major, int* minor, int* build);
// "<CurrentVersion>.<CurrentBuildNumber>", cut to 512 bytes; false when a
// value is missing (out then holds what was read so far).
bool ReadRegistryVersionText(char* out);

// The version the comparisons use, asked anew on every call. Never throws: a
// read that fails leaves the parts it had (0 for the others), as the
// GetWindowsVersion export it stands for did.
WinVersion SystemVersion() noexcept;

// winminver / winmaxver against SystemVersion.
bool IsAtLeastSystemVersion(const char* minText);
bool IsAtMostSystemVersion(const char* maxText);
bool IsValidWindows(const char* data);

// GetVersionExA's major and minor only: server and client editions alike.
bool IsWindows2008R2();
bool IsWinXP();
bool IsWin2000();
// The system version's major and minor.
bool IsWindows2012();
bool IsWindows2012R2();
// The MiniNT key of a preinstallation environment exists.
bool IsWinPE();

} // namespace vetter
