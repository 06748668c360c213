/*
 * Helpers for the stubpack commands: reading whole files, folding ASCII case, converting between
 * file times, build dates and packed DOS dates, and running child programs. Build dates pass
 * through DaysFromCivil and DosTimeOfEpoch in UTC. DosTimeOfFile and SetFileDosTime pass through
 * the local time zone instead, so the two pairs do not share a clock.
 */
#include "tools/stubpack/files.h"

#include "core/package/entry.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <process.h>
#include <sys/utime.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace stubpack {

bool ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    // Binary mode keeps Windows from translating line ends. out is cleared first, so after a read
    // error it holds only the bytes read before the error.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Subtracting 32 folds only a..z to upper case; bytes above 0x7F must match exactly.
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

uint32_t DosTimeOfFile(const std::string& path) {
    struct stat st;
    // Gives 0 when the file cannot be stat'ed or its time cannot be broken down into local fields.
    if (stat(path.c_str(), &st) != 0) return 0;
    std::time_t t = st.st_mtime;
    std::tm tm{};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0) return 0;
#else
    if (!localtime_r(&t, &tm)) return 0;
#endif
    // tm_year counts from 1900 and tm_mon from 0, while PackDosTime takes the calendar year and
    // the month 1..12.
    return package::PackDosTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                tm.tm_sec);
}

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day ends the year and January and February belong
    // to the previous year. Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe
    // 135080, and 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // The era rounds down for negative years; 146097 is the number of days in 400 Gregorian years.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = unsigned(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // Inverse of DaysFromCivil: adding 719468 moves day 0 back to the start of the same
    // March-based count.
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = unsigned(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so mp 10 and 11 are January and February, and the year gets its
    // 1 back through m <= 2.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int64_t(yoe) + era * 400 + (m <= 2);
}

// Reads exactly n decimal digits starting at at. Fails when the text is too short or any of those
// characters is not a digit.
bool Digits(const std::string& s, size_t at, size_t n, unsigned& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + unsigned(s[i] - '0');
    }
    return true;
}

} // namespace

uint32_t DosTimeOfEpoch(int64_t seconds) {
    // Floor division keeps rest non-negative before 1970. Example: -1 gives days -1 and rest
    // 86399, which is 23:59:59 on 1969-12-31.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t rest = seconds - days * 86400;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    // The DOS date holds the year as 7 bits counted from 1980, so only 1980..2107 fit.
    if (y < 1980 || y > 2107) return 0;
    return package::PackDosTime(int(y), int(m), int(d), int(rest / 3600), int(rest / 60 % 60),
                                int(rest % 60));
}

bool ParseBuildTime(const std::string& text, int64_t& seconds) {
    std::string t = text;
    if (!t.empty() && t[0] == '@') t.erase(0, 1);
    // All digits, after an optional "@", means seconds since 1970. At most 12 digits keeps stoll
    // within range.
    if (!t.empty() && t.find_first_not_of("0123456789") == std::string::npos) {
        if (t.size() > 12) return false;
        seconds = std::stoll(t);
        return true;
    }
    if (!t.empty() && (t.back() == 'Z' || t.back() == 'z')) t.pop_back();
    unsigned y, mo, d, h = 0, mi = 0, s = 0;
    // The date must be exactly YYYY-MM-DD. A time may follow as HH:MM with optional :SS, and any
    // other length is refused. Example: "YYYY-MM-DDT12:30Z" gives h 12, mi 30, s 0.
    if (!Digits(t, 0, 4, y) || t.size() < 10 || t[4] != '-' || !Digits(t, 5, 2, mo) ||
        t[7] != '-' || !Digits(t, 8, 2, d))
        return false;
    if (t.size() > 10) {
        if ((t[10] != 'T' && t[10] != ' ') || !Digits(t, 11, 2, h) || t.size() < 16 ||
            t[13] != ':' || !Digits(t, 14, 2, mi))
            return false;
        if (t.size() > 16 && (t.size() != 19 || t[16] != ':' || !Digits(t, 17, 2, s))) return false;
    }
    // The day is checked only against 31, so the 31st of a 30-day month passes and DaysFromCivil
    // carries it into the next month's first day.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return false;
    seconds = DaysFromCivil(y, mo, d) * 86400 + int64_t(h) * 3600 + int64_t(mi) * 60 + s;
    return true;
}

bool SetFileDosTime(const std::string& path, uint32_t dosTime) {
    std::tm tm{};
    // Unpacks the DOS fields: the year counts from 1980, so +80 gives tm_year from 1900; the month
    // 1..12 becomes 0..11; seconds are stored in 2-second units.
    tm.tm_year = int((dosTime >> 25) & 0x7F) + 80;
    tm.tm_mon = int((dosTime >> 21) & 0x0F) - 1;
    tm.tm_mday = int((dosTime >> 16) & 0x1F);
    tm.tm_hour = int((dosTime >> 11) & 0x1F);
    tm.tm_min = int((dosTime >> 5) & 0x3F);
    tm.tm_sec = int(dosTime & 0x1F) * 2;
    // -1 lets mktime decide whether daylight saving applies at that local time.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1)) return false;
#ifdef _WIN32
    struct _utimbuf ub {
        t, t
    };
    return _utime(path.c_str(), &ub) == 0;
#else
    struct utimbuf ub {
        // Access and modification time are both set to the same moment.
        t, t
    };
    return utime(path.c_str(), &ub) == 0;
#endif
}

int RunProgram(const std::vector<std::string>& argv, std::string* output) {
    std::vector<char*> av;
    for (const std::string& a : argv)
        av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
#ifdef _WIN32
    // _spawnvp passes arguments unquoted; quote each one for the child's parser.
    std::vector<std::string> quoted;
    for (const std::string& a : argv)
        quoted.push_back("\"" + a + "\"");
    std::vector<const char*> qv;
    for (const std::string& a : quoted)
        qv.push_back(a.c_str());
    qv.push_back(nullptr);
    // On Windows nothing is captured, so output stays empty.
    if (output) output->clear();
    return int(_spawnvp(_P_WAIT, argv[0].c_str(), qv.data()));
#else
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        if (pipe(pipeFds) != 0) return -1;
        // Both standard output and standard error go to the pipe's write end. The child then
        // closes both original pipe descriptors and keeps only 1 and 2.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    pid_t pid;
    int rc = posix_spawnp(&pid, av[0], &actions, nullptr, av.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        // The parent closes its write end before reading, so read sees end of file once the child
        // exits instead of blocking forever.
        close(pipeFds[1]);
        output->clear();
        char buf[4096];
        ssize_t n;
        // When the spawn failed, nothing is read, but the read end is still closed.
        while (rc == 0 && (n = read(pipeFds[0], buf, sizeof buf)) > 0)
            output->append(buf, size_t(n));
        close(pipeFds[0]);
    }
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    // Only a normal exit gives an exit code; a child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

} // namespace stubpack
