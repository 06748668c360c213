/*
 * Attaches the process to a console, trying its parent's first and then its own, and allocates a
 * new one only when the caller allows it. The constructor then caches the standard output handle,
 * which Write and WriteFormatted both write through. The destructor detaches with FreeConsole.
 */
#include "vetter/api/console_writer.h"

#include "win/loader.h"

#include <cstdarg>
#include <cstring>

namespace vetter {

namespace {
using AttachConsoleFn = BOOL(WINAPI*)(DWORD);
}

ConsoleWriter::ConsoleWriter(bool mayAllocate, const char* title) {
    HMODULE kernel = GetModuleHandleA("kernel32");
    if (kernel) {
        auto attach = win::ProcAddress<AttachConsoleFn>(kernel, "AttachConsole");
        // When AttachConsole fails with ERROR_ACCESS_DENIED, the process already has a console, so
        // no further attempt is made.
        if (attach && !attach(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) {
            // A second attempt names this process. A console is allocated only when that attempt
            // also fails with some other error and allocation is allowed.
            if (!attach(GetCurrentProcessId()) && GetLastError() != ERROR_ACCESS_DENIED &&
                mayAllocate)
                AllocConsole();
        }
    } else if (mayAllocate) {
        AllocConsole();
    }
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    if (title && *title) SetConsoleTitleA(title);
}

ConsoleWriter::~ConsoleWriter() {
    FreeConsole();
}

DWORD ConsoleWriter::Write(const char* text) {
    if (!text || out_ == INVALID_HANDLE_VALUE || out_ == nullptr) return 0;
    DWORD written = 0;
    // A console handle that went away makes the write fail, which is ignored.
    if (!WriteConsoleA(out_, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr))
        return 0;
    return written;
}

DWORD ConsoleWriter::WriteFormatted(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    wvsprintfA(buffer, format, args); // writes at most 1024 bytes
    va_end(args);
    // The formatted text is written up to its first NUL, as Write measures it with strlen.
    return Write(buffer);
}

} // namespace vetter
