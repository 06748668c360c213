/*
 * Decides the operating-system kind from the processor architecture, the WOW64 state and
 * PROCESSOR_ARCHITEW6432, then derives the registry placement facts from it. GetOSType asks the
 * system anew on each call, while the x86 and x64 answers each go through their own cache.
 */
#include "vetter/environment/os_kind.h"

#include "vetter/environment/windows_version.h"

#include "core/vetter/condition_data.h"

#include "win/loader.h"

#include <cstring>
#include <windows.h>

namespace vetter {

namespace {

OsTypeCache x86Cache;
OsTypeCache x64Cache;

bool IsWow64() {
    using Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    // IsWow64Process is looked up at run time; when it or the call is unavailable, the answer is
    // no WOW64.
    auto fn = win::ProcAddress<Fn>(GetModuleHandleA("KERNEL32.DLL"), "IsWow64Process");
    BOOL wow = FALSE;
    if (!fn || !fn(GetCurrentProcess(), &wow)) return false;
    return wow != FALSE;
}

} // namespace

OsType GetOSType() {
    SYSTEM_INFO info;
    std::memset(&info, 0, sizeof info);
    GetSystemInfo(&info);
    // The low 16 bits of dwOemId are the processor architecture.
    unsigned arch = info.dwOemId & 0xFFFF;
    bool wow = arch == kArchX86 && IsWow64();
    char env[kOutSize] = {};
    // The variable is passed on only when it was read whole; otherwise null.
    DWORD n = GetEnvironmentVariableA("PROCESSOR_ARCHITEW6432", env, sizeof env);
    return DecideOsType(arch, wow, n > 0 && n < sizeof env ? env : nullptr);
}

bool IsOsTypeX86() {
    return x86Cache.Get(GetOSType) == OS_X86;
}

bool IsOsTypeX64() {
    return x64Cache.Get(GetOSType) == OS_X64;
}

SystemKind CurrentSystemKind() {
    SystemKind s;
    s.x86 = IsOsTypeX86();
    // The kind counts as known for x86, x64 or IA64 under WOW.
    s.known = s.x86 || IsOsTypeX64() || GetOSType() == OS_IA64_WOW;
    s.v61to63 = !s.x86 && (IsWindows2008R2() || IsWindows2012() || IsWindows2012R2());
    return s;
}

} // namespace vetter
