#pragma once
// The Linux side of a Wine test: Unix paths of Windows ones, and shell
// commands run there (key generation, signing, mounting a small volume).
#include "tests/support/wine_test_support.h"

#include <windows.h>

#include <string>

namespace unixside {

// Empty outside Wine.
inline std::string UnixPath(const std::string& windowsPath) {
    using ToUnixFn = char*(CDECL*)(LPCWSTR);
    static const auto toUnix = reinterpret_cast<ToUnixFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return std::string();
    std::wstring wide(windowsPath.begin(), windowsPath.end());
    char* unix = toUnix(wide.c_str());
    if (!unix) return std::string();
    std::string out = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

// Runs command with /bin/sh; true when it ends with 0. Wine's handle of a
// Unix process does not wait for its end, so the shell writes the exit
// status into a file that is polled for.
inline bool RunShell(const std::string& command, DWORD timeoutMs = 60000) {
    const testsupport::TempDir dir;
    const std::string status = dir.file("status");
    const std::string unixStatus = UnixPath(status);
    if (unixStatus.empty()) return false;
    const std::string script = "(" + command + ") >/dev/null 2>&1; echo $? > '" + unixStatus +
                               ".tmp' && mv '" + unixStatus + ".tmp' '" + unixStatus + "'";
    std::string quoted;
    for (char c : script) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    std::string line = "/bin/sh -c \"" + quoted + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA("/bin/sh", &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return false;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        if (GetFileAttributesA(status.c_str()) != INVALID_FILE_ATTRIBUTES)
            return testsupport::ReadWholeFile(status).substr(0, 1) == "0";
        Sleep(50);
    }
    return false;
}

} // namespace unixside
