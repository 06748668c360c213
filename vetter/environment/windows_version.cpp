/*
 * Reads the Windows version first from WMI's Win32_OperatingSystem, then from the registry's
 * CurrentVersion and CurrentBuildNumber, whose parts overwrite WMI's. SystemVersion wraps this so
 * that it never throws, and the minimum, maximum and validity comparisons read it on each call.
 * The 2008 R2, XP and 2000 checks compare GetVersionExA's major and minor. The 2012 checks compare
 * the system version, and WinPE is the presence of the MiniNT key.
 */
#include "vetter/environment/windows_version.h"

#include "vetter/api/guard.h"
#include "vetter/environment/registry_value.h"
#include "vetter/environment/wmi_session.h"

#include "core/vetter/condition_data.h"
#include "core/vetter/tables.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>

namespace vetter {

namespace {

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const char kMiniNTKey[] = "SYSTEM\\CurrentControlSet\\Control\\MiniNT";

bool VersionExIs(DWORD major, DWORD minor) {
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info)) return false;
    return info.dwMajorVersion == major && info.dwMinorVersion == minor;
}

bool SystemVersionIs(int major, int minor) {
    WinVersion v = SystemVersion();
    return v.major == major && v.minor == minor;
}

} // namespace

int ReadWindowsVersion(int* major, int* minor, int* build) {
    int scratch[3] = {};
    // Null outputs go to scratch slots, so sscanf always gets three valid targets.
    int* out[3] = {major ? major : &scratch[0], minor ? minor : &scratch[1],
                   build ? build : &scratch[2]};
    {
        // The inner block ends the WMI session, and with it COM, before the registry is read.
        WmiSession wmi;
        if (wmi.Open(L"ROOT\\CIMV2", kWmiVersionMessages)) {
            win::ComPtr<IEnumWbemClassObject> items =
                wmi.Query(L"SELECT * FROM Win32_OperatingSystem",
                          "Query for processes failed. Error code = 0x");
            if (items) {
                ForEachObject(items.get(), [&](IWbemClassObject* object) {
                    std::string text = WmiText(object, L"Version");
                    // Each returned object overwrites the parts in turn. Fields that sscanf cannot
                    // match keep their earlier values.
                    std::sscanf(text.c_str(), "%d.%d.%d", out[0], out[1], out[2]);
                });
            }
        }
    }
    // The registry always runs; the WMI values only remain when it cannot be read.
    char text[kOutSize] = {};
    if (!ReadRegistryVersionText(text)) return RET_FATAL_ERROR;
    // Example: CurrentVersion "6.3" and CurrentBuildNumber "9600" join to "6.3.9600", giving 6, 3
    // and 9600.
    std::sscanf(text, "%d.%d.%d", out[0], out[1], out[2]);
    return RET_OK;
}

bool ReadRegistryVersionText(char* out) {
    char version[257] = {};
    char build[257] = {};
    if (ReadHklmValue(kCurrentVersionKey, "CurrentVersion", version, 256, View::Default) != 0)
        return false;
    // The version alone is copied first, so out still holds it when the build read fails.
    CopyCut(out, kOutSize, version);
    if (ReadHklmValue(kCurrentVersionKey, "CurrentBuildNumber", build, 256, View::Default) != 0)
        return false;
    std::string joined = std::string(version) + "." + build;
    CopyCut(out, kOutSize, joined.c_str());
    return true;
}

WinVersion SystemVersion() noexcept {
    WinVersion v;
    // The return code is dropped; whatever parts were scanned before a failure stay in v.
    Guarded(int(RET_FATAL_ERROR), [&] { return ReadWindowsVersion(&v.major, &v.minor, &v.build); });
    return v;
}

bool IsAtLeastSystemVersion(const char* minText) {
    return IsAtLeast(minText, SystemVersion);
}

bool IsAtMostSystemVersion(const char* maxText) {
    return IsAtMost(maxText, SystemVersion);
}

bool IsValidWindows(const char* data) {
    return IsValidWindowsRule(data, SystemVersion);
}

bool IsWindows2008R2() {
    return VersionExIs(6, 1);
}
bool IsWinXP() {
    return VersionExIs(5, 1);
}
bool IsWin2000() {
    return VersionExIs(5, 0);
}
bool IsWindows2012() {
    return SystemVersionIs(6, 2);
}
bool IsWindows2012R2() {
    return SystemVersionIs(6, 3);
}

bool IsWinPE() {
    return OpenHklmKey(kMiniNTKey, View::Default, false);
}

} // namespace vetter
