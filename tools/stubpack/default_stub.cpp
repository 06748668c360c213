/*
 * Finds the stub for a build in two places. It first looks for stub.exe beside the running
 * executable, then for dist/stub.exe in the first folder above it that holds a .git entry,
 * climbing at most kRepositoryDepth levels. Each candidate is appended to tried in the order
 * checked.
 */
#include "tools/stubpack/default_stub.h"

#include <filesystem>
#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace stubpack {

namespace {

fs::path OwnExecutable() {
#ifdef _WIN32
    wchar_t buf[32768];
    DWORD n = GetModuleFileNameW(nullptr, buf, DWORD(sizeof buf / sizeof buf[0]));
    // A count of zero means the call failed, and a full buffer means the path was cut short, so
    // both give an empty path.
    if (n == 0 || n >= sizeof buf / sizeof buf[0]) return fs::path();
    return fs::path(std::wstring(buf, n));
#else
    std::error_code ec;
    // /proc/self/exe is a link to the running binary; where it cannot be read, the empty path
    // makes FindDefaultStub give up.
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
#endif
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// A build tree lies a few levels below its checkout (build/native/tools/stubpack).
constexpr int kRepositoryDepth = 6;

} // namespace

bool FindDefaultStub(std::string& path, std::vector<std::string>& tried) {
    fs::path exe = OwnExecutable();
    if (exe.empty()) return false;
    fs::path dir = exe.parent_path();
    fs::path beside = dir / "stub.exe";
    tried.push_back(beside.string());
    if (IsFile(beside)) {
        path = beside.string();
        return true;
    }
    // The checkout is the nearest folder above with a .git; its dist/ holds the stub.
    std::error_code ec;
    for (int i = 0; i < kRepositoryDepth && dir.has_parent_path() && dir != dir.root_path();
         ++i, dir = dir.parent_path()) {
        if (!fs::exists(dir / ".git", ec)) continue;
        fs::path dist = dir / "dist" / "stub.exe";
        tried.push_back(dist.string());
        // The first folder with .git decides the result even when its dist/ has no stub, so the
        // search never climbs past that checkout.
        if (!IsFile(dist)) return false;
        path = dist.string();
        return true;
    }
    return false;
}

} // namespace stubpack
