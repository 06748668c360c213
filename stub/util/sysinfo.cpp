/*
 * Reports facts about files and the system: version resource fields read through version.dll
 * functions bound at run time, the OS version (corrected from kernel32.dll's product version when
 * the system reports a major of 6 or more with a minor of 3 or more), platform and edition checks,
 * the OS class, and the user, computer, domain and registered owner. GetOSVersion is computed once
 * and feeds IsWinNT, IsWinXP, IsWin8OrLater and OSClass; several other answers are cached in
 * function-local statics too. Failures give empty strings or false, and caught exceptions are
 * logged with the text from ExceptionMessage.
 */
#include "stub/util/sysinfo.h"

#include "core/util/ksub.h"
#include "core/util/numbers.h"
#include "core/util/text.h"
#include "stub/util/console.h"
#include "stub/util/paths.h"
#include "stub/util/registry.h"
#include "stub/util/utils.h"
#include "win/loader.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace {

// The version library is not one Windows always takes from the system
// folder, so it is bound here from there rather than imported.
using VersionSizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using VersionInfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using QueryValueFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
constexpr char kVersionLibrary[] = "version.dll";

// The function is bound once; false when it is missing or the block is not in the resource.
BOOL QueryValue(const std::vector<char>& info, const char* block, void** value, UINT* length) {
    static const QueryValueFn query =
        win::LoadProc<QueryValueFn>(kVersionLibrary, "VerQueryValueA");
    return query && query(info.data(), block, value, length);
}

// The whole version resource of a file; empty when it has none.
std::vector<char> VersionInfoOf(const std::string& file) {
    static const VersionSizeFn sizeOf =
        win::LoadProc<VersionSizeFn>(kVersionLibrary, "GetFileVersionInfoSizeA");
    static const VersionInfoFn infoOf =
        win::LoadProc<VersionInfoFn>(kVersionLibrary, "GetFileVersionInfoA");
    if (!sizeOf || !infoOf) return {};
    DWORD ignored = 0;
    DWORD size = sizeOf(file.c_str(), &ignored);
    // Size 0: the file has no version resource or cannot be read.
    if (size == 0) return {};
    // The buffer is at least 16384 bytes, even when the reported size is smaller.
    std::vector<char> info(size > 16384 ? size : 16384, '\0');
    if (!infoOf(file.c_str(), 0, static_cast<DWORD>(info.size()), info.data())) return {};
    return info;
}

// With width 1 or less and count 4 or more the text is returned unchanged; otherwise VersionKey
// reshapes it.
std::string KeyIfAsked(const std::string& version, int width, int count) {
    if (version.empty() || (width <= 1 && count >= 4)) return version;
    return VersionKey(version, width, count);
}

// Must run inside a catch handler: it rethrows the active exception to get its text, and with none
// active the rethrow calls std::terminate.
std::string ExceptionMessage() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

} // namespace

std::string GetExeVersion(const std::string& file, int width, int count) {
    try {
        // An empty name means the running executable.
        const std::string path = file.empty() ? ExePath(false) : file;
        std::vector<char> info = VersionInfoOf(path);
        if (info.empty()) return std::string();
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The root block holds the fixed version structure; the length check makes sure all of it
        // is there.
        if (!QueryValue(info, "\\", reinterpret_cast<void**>(&fixed), &length) ||
            fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO))
            return std::string();
        char text[64];
        // Each of the four 16-bit halves becomes one field: MS 0x000A0000 and LS 0x4A610001 give
        // "10.0.19041.1".
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", HIWORD(fixed->dwFileVersionMS),
                      LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                      LOWORD(fixed->dwFileVersionLS));
        return KeyIfAsked(text, width, count);
    } catch (...) {
        utilout::Line(ExceptionLine("Utils.GetExeVersion()", "", ExceptionMessage()));
        return std::string();
    }
}

std::string GetProductVersion(const std::string& file, int width, int count) {
    static const char kValueName[] = "ProductVersion";
    std::string result;
    try {
        std::vector<char> info = VersionInfoOf(file);
        WORD* translation = nullptr;
        UINT length = 0;
        if (!info.empty() &&
            QueryValue(info, "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                       &length) &&
            translation != nullptr && length >= 2 * sizeof(WORD)) {
            // Uses the first language and code-page pair: 0x0409 and 0x04B0 give
            // "\StringFileInfo\040904b0\ProductVersion".
            char block[64];
            std::snprintf(block, sizeof block, "\\StringFileInfo\\%.4x%.4x\\%s", translation[0],
                          translation[1], kValueName);
            char* value = nullptr;
            UINT chars = 0;
            if (QueryValue(info, block, reinterpret_cast<void**>(&value), &chars) &&
                value != nullptr && chars > 0) {
                // chars counts the terminating zero, when there is one.
                std::string text(value, strnlen(value, chars));
                // Commas become dots, so "10,0,1" reads as "10.0.1".
                result = KeyIfAsked(ReplaceChar(text, ',', '.'), width, count);
            }
        }
    } catch (...) {
        utilout::Line(ExceptionLine("Utils.GetProductVersion()", "", ExceptionMessage()));
        result.clear();
    }
    // The line is written on every call, with an empty result when nothing was found.
    utilout::Line(FourFieldLine("QueryValue", file, kValueName, result));
    return result;
}

std::string KernelVersion() {
    // Width 1 and count 4 keep the product version as it is.
    return GetProductVersion(SystemDir(true) + "kernel32.dll", 1, 4);
}

const OSVERSIONINFOA& GetOSVersion() {
    // Filled on the first call only; later calls return the same structure.
    static const OSVERSIONINFOA version = [] {
        OSVERSIONINFOA v = {};
        v.dwOSVersionInfoSize = sizeof v;
        // When the call fails, the structure stays zeroed apart from its size.
        if (!GetVersionExA(&v)) return v;
        if (v.dwMajorVersion >= 6 && v.dwMinorVersion >= 3) {
            // A manifest that stops at 8.1 makes later systems report 6.3.
            const std::string list = "." + KernelVersion() + ".";
            auto item = [&](int i, DWORD current) {
                int64_t n = SUB::GetInt64(list, i, -1);
                // A missing field (-1) or one beyond DWORD range keeps the reported value.
                return n >= 0 && n <= 0xFFFFFFFFLL ? static_cast<DWORD>(n) : current;
            };
            v.dwMajorVersion = item(0, v.dwMajorVersion);
            v.dwMinorVersion = item(1, v.dwMinorVersion);
            v.dwBuildNumber = item(2, v.dwBuildNumber);
        }
        return v;
    }();
    return version;
}

bool IsWinNT() {
    return GetOSVersion().dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool IsWinXP() {
    static const bool xp =
        IsWinNT() && GetOSVersion().dwMajorVersion == 5 && GetOSVersion().dwMinorVersion == 1;
    return xp;
}

bool IsWin8OrLater() {
    const OSVERSIONINFOA& v = GetOSVersion();
    // The version is compared as a decimal number: 6.1 gives false, 6.2 and 10.0 give true.
    const std::string number =
        std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion);
    return IsWinNT() && TextToFloat(number, 0.0) >= 6.2;
}

bool IsServerOS() {
    // SM_SERVERR2 is nonzero on Windows Server 2003 R2; otherwise the product type decides, and a
    // workstation gives false.
    if (GetSystemMetrics(SM_SERVERR2) != 0) return true;
    OSVERSIONINFOEXA ex = {};
    ex.dwOSVersionInfoSize = sizeof ex;
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) return false;
    return ex.wProductType == VER_NT_DOMAIN_CONTROLLER || ex.wProductType == VER_NT_SERVER;
}

bool Is64BitWindows() {
#ifdef _WIN64
    // A 64-bit process runs on 64-bit Windows only.
    return true;
#else
    // Computed once: true only when GetNativeSystemInfo exists, the process runs under WOW64, and
    // all four further functions are present.
    static const bool answer = [] {
        using NativeInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
        using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
        using RedirectFn = BOOL(WINAPI*)(PVOID*);
        using RevertFn = BOOL(WINAPI*)(PVOID);
        auto nativeInfo = win::LoadProc<NativeInfoFn>("kernel32.dll", "GetNativeSystemInfo");
        if (nativeInfo == nullptr) return false;
        SYSTEM_INFO si = {};
        nativeInfo(&si);
        auto isWow64 = win::LoadProc<IsWow64Fn>("kernel32.dll", "IsWow64Process");
        BOOL wow = FALSE;
        if (isWow64 == nullptr || !isWow64(GetCurrentProcess(), &wow) || !wow) return false;
        return win::LoadProc<RedirectFn>("kernel32.dll", "Wow64DisableWow64FsRedirection") !=
                   nullptr &&
               win::LoadProc<RevertFn>("kernel32.dll", "Wow64RevertWow64FsRedirection") !=
                   nullptr &&
               win::LoadProcAddress("kernel32.dll", "GetSystemWow64DirectoryA", nullptr) !=
                   nullptr &&
               win::LoadProcAddress("advapi32.dll", "RegDeleteKeyExA", nullptr) != nullptr;
    }();
    return answer;
#endif
}

uint32_t OSClass(std::string& versionText, std::string& name, std::string& servicePack,
                 uint32_t& build) {
    const OSVERSIONINFOA& v = GetOSVersion();
    const bool nt = v.dwPlatformId == VER_PLATFORM_WIN32_NT;
    // Only the NT rows depend on 64-bit Windows and server editions.
    const bool is64 = nt && Is64BitWindows();
    const bool server = nt && IsServerOS();
    OSClassInfo info = OSClassOf(v.dwPlatformId, v.dwMajorVersion, v.dwMinorVersion,
                                 v.dwBuildNumber, is64, server);
    versionText = info.versionText;
    name = info.name;
    // The service pack text, cut at its zero or the array end and trimmed.
    servicePack = Trim(std::string(v.szCSDVersion, strnlen(v.szCSDVersion, sizeof v.szCSDVersion)));
    build = v.dwBuildNumber;
    return info.flag;
}

std::string UserName() {
    // A name longer than the buffer makes the call fail, giving an empty string.
    char name[256] = {};
    DWORD size = sizeof name;
    if (!GetUserNameA(name, &size)) return std::string();
    return Trim(std::string(name, strnlen(name, sizeof name)));
}

std::string ComputerName() {
    char name[256] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size)) return std::string();
    return Trim(std::string(name, strnlen(name, sizeof name)));
}

std::string UserDomain() {
    const std::string user = UserName();
    if (user.empty()) return std::string();
    DWORD sidSize = 0, domainSize = 0;
    SID_NAME_USE use;
    // This first call only learns the sizes of the SID and the domain name; when either stays 0,
    // there is no answer.
    LookupAccountNameA(nullptr, user.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
    if (sidSize == 0 || domainSize == 0) return std::string();
    std::vector<BYTE> sid(sidSize);
    // One byte more, zeroed, so the domain name is always terminated.
    std::vector<char> domain(domainSize + 1, '\0');
    if (!LookupAccountNameA(nullptr, user.c_str(), sid.data(), &sidSize, domain.data(), &domainSize,
                            &use))
        return std::string();
    return std::string(domain.data(), strnlen(domain.data(), domain.size()));
}

std::string WindowsVersionKey() {
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    // On NT the key becomes "...\Windows NT\CurrentVersion".
    return IsWinNT() ? ReplaceText(key, "Windows", "Windows NT") : key;
}

std::string RegisteredOwner() {
    // Falls back to the user name when the value is missing; the 64-bit view lets a 32-bit process
    // on 64-bit Windows read the key that is not redirected.
    return Trim(
        RegReadString(WindowsVersionKey(), "RegisteredOwner", UserName(), Is64BitWindows()));
}

std::string RegisteredOrganization() {
    return Trim(RegReadString(WindowsVersionKey(), "RegisteredOrganization", "", Is64BitWindows()));
}

void LoadWin64Libraries() {
    static const bool loaded = [] {
        // No error boxes for missing files or critical errors while the libraries load; the
        // previous mode is restored afterwards, and the loading happens only once.
        UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
        for (const char* name : {"shell32.dll", "USP10.dll", "MSLS31.dll", "RICHED32.DLL"})
            win::LoadSystemLibrary(name);
        SetErrorMode(previous);
        return true;
    }();
    (void)loaded;
}
