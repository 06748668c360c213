#include "win/loader.h"

namespace win {

namespace {

std::string SystemFolder() {
    char buffer[MAX_PATH + 1] = {};
    const UINT n = GetSystemDirectoryA(buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(buffer, n) : std::string();
}

} // namespace

HMODULE LoadSystemLibrary(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    HMODULE h = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Windows 7 without the loader update refuses the flag: the full path in
    // the system folder is the same file.
    if (h == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        const std::string folder = SystemFolder();
        if (!folder.empty()) h = LoadLibraryAt(folder + "\\" + name);
    }
    return h;
}

HMODULE LoadLibraryAt(const std::string& path) {
    // The DLL's own imports are then looked for beside it first, not in the
    // current folder.
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

std::string ProgramFolder() {
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, &buffer[0], DWORD(buffer.size()));
        if (n == 0) return std::string();
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const size_t cut = buffer.find_last_of('\\');
    return cut == std::string::npos ? std::string() : buffer.substr(0, cut + 1);
}

FARPROC LoadProcAddress(const char* library, const char* entryPoint, HMODULE* module) {
    if (module != nullptr) *module = nullptr;
    if (library == nullptr || entryPoint == nullptr) return nullptr;
    HMODULE h = LoadSystemLibrary(library);
    if (h == nullptr) return nullptr;
    FARPROC p = GetProcAddress(h, entryPoint);
    if (module != nullptr) {
        if (p == nullptr) {
            FreeLibrary(h);
            return nullptr;
        }
        *module = h;
    }
    return p;
}

} // namespace win
