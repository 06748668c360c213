#pragma once
// What the small stand-in programs share: reading their controls from the
// environment and appending lines to their record or log file.
#include <windows.h>

#include <string>

namespace standin {

// The variable's value; empty when unset or longer than 1023 characters.
inline std::string Env(const char* name) {
    char buffer[1024] = {};
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

// Appends line and CR LF to file; shared, so that a reader may watch it.
inline void AppendLine(const std::string& file, const std::string& line) {
    if (file.empty()) return;
    HANDLE h = CreateFileA(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(h);
}

} // namespace standin
