/*
 * Appends timestamped trace lines to a log beside the executable, but only while tracing is on.
 * The enable flag and the indent are process globals set by SetTraceEnabled and SetTraceIndent.
 * Each TraceLine opens the log with full sharing, appends one line and closes it again.
 */
#include "stub/control/trace.h"

#include "win/handles.h"

#include <cstdio>

namespace {

bool g_traceEnabled = false;
std::string g_traceIndent = "   ";

// n equal to the buffer size means the path was cut, so the buffer doubles and the call repeats; n
// of 0 gives an empty path.
std::string ModulePath() {
    std::string path(260, '\0');
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, &path[0], DWORD(path.size()));
        if (n == 0) return std::string();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string LocaleText(LCTYPE type, const char* fallback) {
    char buf[16];
    int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buf, sizeof buf);
    // n counts the terminating null, so 1 or less means no usable text and the fallback separator
    // is used.
    return n > 1 ? std::string(buf, size_t(n - 1)) : std::string(fallback);
}

} // namespace

void SetTraceEnabled(bool enabled) {
    g_traceEnabled = enabled;
}
bool TraceEnabled() {
    return g_traceEnabled;
}
void SetTraceIndent(const std::string& indent) {
    g_traceIndent = indent;
}

// "C:\dir\Agent.exe" and "C:\dir\X_Agent.exe" both give "C:\dir\X_Agent.log", so plain and
// transient agent write one log.
std::string TraceLogPathFor(const std::string& exePath) {
    size_t slash = exePath.find_last_of("\\/");
    std::string folder = slash == std::string::npos ? std::string() : exePath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? exePath : exePath.substr(slash + 1);
    if (name.compare(0, 2, "X_") != 0) name = "X_" + name;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return folder + name + ".log";
}

const std::string& TraceLogPath() {
    // Computed once, on the first trace line, from the running module's path.
    static const std::string path = TraceLogPathFor(ModulePath());
    return path;
}

std::string FormatTraceLine(const SYSTEMTIME& t, DWORD threadId, const std::string& indent,
                            const std::string& message, const std::string& dateSeparator,
                            const std::string& timeSeparator) {
    char date[16], clock[16], id[16];
    // Day, month and two-digit year, each zero-padded (7 becomes 07), joined by the locale's date
    // separator; then the time with its separator, the thread id right-aligned in 5 columns, the
    // indent, the message and CRLF.
    std::snprintf(date, sizeof date, "%02u", unsigned(t.wDay));
    std::string line = date + dateSeparator;
    std::snprintf(date, sizeof date, "%02u", unsigned(t.wMonth));
    line += date + dateSeparator;
    std::snprintf(date, sizeof date, "%02u", unsigned(t.wYear % 100));
    line += date;
    std::snprintf(clock, sizeof clock, " %02u", unsigned(t.wHour));
    line += clock + timeSeparator;
    std::snprintf(clock, sizeof clock, "%02u", unsigned(t.wMinute));
    line += clock + timeSeparator;
    std::snprintf(clock, sizeof clock, "%02u", unsigned(t.wSecond));
    line += clock;
    std::snprintf(id, sizeof id, " %5lu", static_cast<unsigned long>(threadId));
    return line + id + indent + message + "\r\n";
}

void TraceLine(const char* message) {
    if (!g_traceEnabled) return;
    try {
        SYSTEMTIME now;
        GetLocalTime(&now);
        std::string line =
            FormatTraceLine(now, GetCurrentThreadId(), g_traceIndent, message ? message : "",
                            LocaleText(LOCALE_SDATE, "/"), LocaleText(LOCALE_STIME, ":"));
        win::File f(CreateFileA(TraceLogPath().c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f) return;
        LARGE_INTEGER zero{};
        // OPEN_ALWAYS leaves the pointer at the start, so each write first seeks to the end to
        // append rather than overwrite.
        if (!SetFilePointerEx(f.get(), zero, nullptr, FILE_END)) return;
        DWORD written = 0;
        WriteFile(f.get(), line.data(), DWORD(line.size()), &written, nullptr);
    } catch (...) {
        // A trace that cannot be written is dropped.
    }
}
