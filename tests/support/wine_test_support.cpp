/*
 * Win32 helpers for tests run under Wine. They turn Unix folders named by environment variables
 * into Z: paths, create and delete uniquely named temporary folders, set per-user Wine registry
 * values, and run child processes with a timeout, including this test binary limited to one test.
 * TempDir and WineDllOverrides undo their work in their destructors, so a scope bounds each
 * change.
 */
#include "tests/support/wine_test_support.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace testsupport {
namespace {

// Wine maps the Linux root to drive Z:.
std::string FromUnixEnv(const char* name) {
    const char* v = std::getenv(name);
    // An unset or empty variable gives "", so callers can test for absence; "/opt/x" becomes
    // "Z:\\opt\\x".
    if (!v || !*v) return std::string();
    std::string p = std::string("Z:") + v;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// Deletes depth-first, because RemoveDirectoryA removes only empty folders. Read-only files are
// made normal so DeleteFileA can remove them, and failures are ignored.
void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            std::string full = dir + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

} // namespace

std::string DistDir() {
    return FromUnixEnv("STUB_DIST");
}
std::string SourceDir() {
    return FromUnixEnv("STUB_SOURCE");
}

TempDir::TempDir()
    : TempDir([] {
          char base[MAX_PATH + 1] = {};
          GetTempPathA(MAX_PATH, base);
          return std::string(base);
      }()) {}

TempDir::TempDir(const std::string& parent) {
    // A backslash is added only when missing; an empty parent stays empty, so the folder name is
    // relative.
    const std::string base = parent.empty() || parent.back() == '\\' ? parent : parent + "\\";
    // The counter is shared by every TempDir in the process, and the process id keeps names
    // distinct across concurrent test processes. A name that exists already is retried with the
    // next number. Any other error leaves path_ empty, and the destructor then does nothing.
    static unsigned counter = 0;
    for (;;) {
        std::ostringstream name;
        name << base << "stubtest_" << GetCurrentProcessId() << "_" << ++counter;
        if (CreateDirectoryA(name.str().c_str(), nullptr)) {
            path_ = name.str();
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return;
    }
}

TempDir::~TempDir() {
    if (!path_.empty()) RemoveTree(path_);
}

bool SetWineAppVersion(const std::string& exeName, const std::string& version) {
    std::string key = "Software\\Wine\\AppDefaults\\" + exeName;
    // An empty version deletes the whole per-program key.
    if (version.empty()) return RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str()) == ERROR_SUCCESS;
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG rc =
        RegSetValueExA(h, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                       static_cast<DWORD>(version.size() + 1));
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

namespace {
constexpr char kWineDllOverrides[] = "Software\\Wine\\DllOverrides";
} // namespace

WineDllOverrides::WineDllOverrides(std::vector<std::string> names, const std::string& order)
    : names_(std::move(names)) {
    // Each name is set to order. The destructor deletes these values rather than restoring any
    // earlier ones.
    for (const std::string& name : names_)
        RegSetKeyValueA(HKEY_CURRENT_USER, kWineDllOverrides, name.c_str(), REG_SZ, order.c_str(),
                        static_cast<DWORD>(order.size() + 1));
}

WineDllOverrides::~WineDllOverrides() {
    for (const std::string& name : names_)
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kWineDllOverrides, name.c_str());
}

std::string OwnPath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        // When the buffer is too small, the path is cut to the buffer's length, so only n below
        // the size proves it is complete; otherwise the buffer is doubled and the call repeated.
        const DWORD n = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n < path.size()) return path.substr(0, n);
        path.resize(path.size() * 2);
    }
}

long RunOwnTest(const std::string& fullName, unsigned timeoutMs) {
    // --gtest_also_run_disabled_tests lets a child run a DISABLED_ test that the parent run skips.
    // The result is that child's exit code.
    return RunAndWait("\"" + OwnPath() +
                          "\" --gtest_also_run_disabled_tests --gtest_filter=" + fullName,
                      timeoutMs);
}

long RunAndWait(const std::string& commandLine, unsigned timeoutMs) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA may write into its command-line buffer, so it gets a modifiable copy.
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    long result = -1;
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        result = static_cast<long>(code);
    } else {
        // On timeout, the child is terminated, but the result stays -1, the same as when the
        // process fails to start.
        TerminateProcess(pi.hProcess, 1);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

std::string ReadWholeFile(const std::string& path) {
    // A missing file reads as "".
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // True only when the file opened and every byte was written.
    return static_cast<bool>(out);
}

} // namespace testsupport
