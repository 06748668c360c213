// Loaded means attacked: on load, writes "<its file name>.loaded" into the
// folder named by PLANTED_MARKER_DIR.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char folder[MAX_PATH] = {};
    // With no marker folder set, the load goes ahead without a marker.
    if (GetEnvironmentVariableA("PLANTED_MARKER_DIR", folder, MAX_PATH) == 0) return TRUE;
    char path[MAX_PATH] = {};
    if (GetModuleFileNameA(self, path, MAX_PATH) == 0) return TRUE;
    const char* name = path;
    // The name is whatever follows the last slash or backslash.
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    char marker[2 * MAX_PATH] = {};
    // The folder is capped at MAX_PATH - 1 characters, and the buffer of twice MAX_PATH leaves
    // room for the backslash, name and suffix.
    lstrcpynA(marker, folder, MAX_PATH);
    lstrcatA(marker, "\\");
    lstrcatA(marker, name);
    lstrcatA(marker, ".loaded");
    HANDLE f = CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    // TRUE in every case, so loading never fails.
    return TRUE;
}
