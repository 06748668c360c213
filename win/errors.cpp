/*
 * Turns Windows error codes into message text for callers that read an empty string as success.
 */
#include "win/errors.h"

namespace win {

std::string ErrorText(DWORD code) {
    try {
        char* buffer = nullptr;
        const DWORD n =
            FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
        std::string text;
        if (n > 0 && buffer != nullptr) text.assign(buffer, n);
        if (buffer != nullptr) LocalFree(buffer);
        // Trailing spaces, control characters and periods are cut, so "Access is denied.\r\n"
        // becomes "Access is denied".
        while (!text.empty() &&
               (static_cast<unsigned char>(text.back()) <= 0x20 || text.back() == '.'))
            text.pop_back();
        // An empty text means success to the callers: never give one for an error.
        if (text.empty()) text = "Error " + std::to_string(code);
        return text;
    } catch (...) {
        // Any exception, such as a failed allocation, still gives fixed text that is not empty.
        return "Error Reading \"SysUtils.SysErrorMessage(GetLastError)\"";
    }
}

std::string LastErrorText() {
    return ErrorText(GetLastError());
}

std::string ProcessIdText() {
    return std::to_string(GetCurrentProcessId());
}

} // namespace win
