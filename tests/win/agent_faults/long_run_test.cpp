// Years of running in minutes: the real agent's copy is driven through
// thousands of checks (each a forced check at a tick sent by the test) and
// through repeated update downloads, while its descriptors change, fail and
// succeed. Its handle count and private bytes are measured from here after
// a warm-up and at the end; growth beyond a small constant fails the test.
//
// A check against the HTTP server takes at least a second (the agent pauses
// half a second before and after each transfer), so most checks are taken
// from a local folder through the agent's test mode (same check, fetch,
// judgement and base-descriptor writes, no transfer) and a smaller share
// goes to nginx.
#include "tests/win/agent_faults/running_copy.h"

#include "core/util/dates.h"

#include <gtest/gtest.h>
#include <psapi.h>
#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

namespace {

using namespace agentfaults;
using testsupport::WriteWholeFile;

constexpr char kTestModeKey[] = "Software\\Kolvane\\Tarnix\\AutoUpdate";
// The counts keep the whole program within about four minutes.
constexpr int kFolderChecks = 3000;
constexpr int kHttpChecks = 24;
constexpr int kDownloads = 12; // two of three offer the update
// Growth allowed between the warm-up and the end.
constexpr long kHandleSlack = 8;
constexpr long long kPrivateSlack = 512 * 1024;

struct Usage {
    long handles = -1;
    long long privateBytes = -1;
};

// One row of the system's handle list.
struct HandleRow {
    ULONG process;
    BYTE type;
    BYTE flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};

// Wine's GetProcessHandleCount gives 0 for every process (and its process
// list the size of the handle table); the system's handle list has them.
long HandlesFromSystemList(DWORD id) {
    using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QueryFn>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation"));
    constexpr ULONG kSystemHandleInformation = 16;
    std::vector<char> buffer(16 << 20);
    ULONG length = 0;
    if (!query || query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                        &length) != 0)
        return -1;
    ULONG rows = 0;
    std::memcpy(&rows, buffer.data(), sizeof rows);
    const auto* row = reinterpret_cast<const HandleRow*>(buffer.data() + sizeof(ULONG_PTR));
    long n = 0;
    for (ULONG i = 0; i < rows; ++i)
        if (row[i].process == id) ++n;
    return n;
}

Usage Measure(HANDLE process) {
    Usage u;
    DWORD handles = 0;
    if (GetProcessHandleCount(process, &handles)) u.handles = static_cast<long>(handles);
    if (u.handles <= 0) u.handles = HandlesFromSystemList(GetProcessId(process));
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters)) {
        // Windows gives the two the same value; Wine fills only the second.
        u.privateBytes = static_cast<long long>(counters.PrivateUsage);
        if (u.privateBytes == 0) u.privateBytes = static_cast<long long>(counters.PagefileUsage);
    }
    return u;
}

void Report(const char* what, int cycles, const Usage& start, const Usage& end) {
    std::printf("[ LEAK     ] %s: %d cycles; handles %ld -> %ld; private bytes %lld -> %lld\n",
                what, cycles, start.handles, end.handles, start.privateBytes, end.privateBytes);
    std::fflush(stdout);
}

void ExpectNoGrowth(const Usage& start, const Usage& end) {
    ASSERT_GT(start.handles, 0) << "GetProcessHandleCount gave nothing";
    ASSERT_GT(start.privateBytes, 0) << "GetProcessMemoryInfo gave nothing";
    EXPECT_LE(end.handles - start.handles, kHandleSlack);
    EXPECT_LE(end.privateBytes - start.privateBytes, kPrivateSlack);
}

class LongRun : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_SERVERS(s);
        script = s.script;
        f.ServeOverHttp(s);
        ASSERT_TRUE(f.InstallAgent());
        ASSERT_TRUE(f.OfferUpdate(kToken));
        Ini(f.info, "NewSetup", "VersionNew", "1");
        // Only the checks sent from here: no timer tick between them checks.
        Ini(f.base, "OriginalSetup", "ProbeSecondsInterval", "-1");
        ASSERT_TRUE(copy.Start(f, ""));
    }
    void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kTestModeKey); }

    // Checks from now on come from folder (empty: from the package's source).
    void TakeChecksFrom(const std::string& folder) {
        if (folder.empty()) {
            RegDeleteKeyA(HKEY_CURRENT_USER, kTestModeKey);
            return;
        }
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestModeKey, 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::string today = DateText(NowSerial());
        RegSetValueExA(key, "TestMode", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
        RegSetValueExA(key, "TestModeDate", 0, REG_SZ, reinterpret_cast<const BYTE*>(today.c_str()),
                       static_cast<DWORD>(today.size() + 1));
        RegSetValueExA(key, "TestModeURL", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1));
        RegCloseKey(key);
    }

    // The descriptor at file for cycle i: the same version, none, a newer
    // one not meant for the installed version, or bytes no reader wants.
    static void Vary(const std::string& file, int i) {
        switch (i % 4) {
        case 0:
            WriteWholeFile(file,
                           "[NewSetup]\r\nVersionNew=1\r\nStamp=" + std::to_string(i) + "\r\n");
            break;
        case 1:
            DeleteFileA(file.c_str());
            break;
        case 2:
            WriteWholeFile(file, "[NewSetup]\r\nVersionNew=3\r\nValidVersions=7\r\nStamp=" +
                                     std::to_string(i) + "\r\n");
            break;
        default:
            WriteWholeFile(file, httptest::PatternBytes(300 + i % 50));
            break;
        }
    }

    // n checks of the descriptor from folder (or the source), varied.
    void CheckCycles(const std::string& folder, int n, int from) {
        const std::string file = (folder.empty() ? f.src : folder) + "\\app.info";
        for (int i = from; i < from + n; ++i) {
            Vary(file, i);
            ASSERT_TRUE(copy.CheckAndWait()) << i;
        }
    }

    // n checks; two of three offer the update and download it from a source
    // that cuts the transfer half way, the third fetches no descriptor.
    void DownloadCycles(int n) {
        for (int i = 0; i < n; ++i) {
            if (i % 3 != 2) {
                WriteWholeFile(f.info, "[NewSetup]\r\nVersionNew=2\r\nStamp=1\r\n"
                                       "DownloadURL_UPDATE=" +
                                           script +
                                           "/cut/100000/50000\r\nNameOfUpdateFile=Update.exe\r\n"
                                           "SizeOfUpdateFile=100000\r\nBackgroundUpdate=1\r\n");
            } else {
                DeleteFileA(f.info.c_str());
            }
            ASSERT_TRUE(copy.CheckAndWait()) << i;
        }
    }

    AgentFolder f;
    RunningCopy copy;
    std::string script;
};

TEST_F(LongRun, ThousandsOfChecksLeaveHandlesAndMemoryAsTheyWere) {
    testsupport::TempDir folder;
    TakeChecksFrom(folder.path());
    CheckCycles(folder.path(), 200, 0);
    TakeChecksFrom("");
    CheckCycles("", 4, 0);
    const size_t checksBefore = Checks(f);
    const Usage start = Measure(copy.process);

    TakeChecksFrom(folder.path());
    CheckCycles(folder.path(), kFolderChecks / 2, 200);
    TakeChecksFrom("");
    CheckCycles("", kHttpChecks, 4);
    TakeChecksFrom(folder.path());
    CheckCycles(folder.path(), kFolderChecks / 2, 200 + kFolderChecks / 2);
    const Usage end = Measure(copy.process);
    const int cycles = static_cast<int>(Checks(f) - checksBefore);

    Report("checks", cycles, start, end);
    ASSERT_TRUE(copy.Running());
    EXPECT_GE(cycles, kFolderChecks + kHttpChecks);
    ExpectNoGrowth(start, end);
}

TEST_F(LongRun, RepeatedDownloadsLeaveHandlesAndMemoryAsTheyWere) {
    DownloadCycles(3);
    const size_t downloadsBefore = Count(f.Trace(), "Download START: " + script);
    const Usage start = Measure(copy.process);
    DownloadCycles(kDownloads);
    const Usage end = Measure(copy.process);
    const int downloads =
        static_cast<int>(Count(f.Trace(), "Download START: " + script) - downloadsBefore);

    Report("update downloads", downloads, start, end);
    ASSERT_TRUE(copy.Running());
    EXPECT_EQ(downloads, kDownloads * 2 / 3)
        << f.Trace().substr(f.Trace().size() > 6000 ? f.Trace().size() - 6000 : 0);
    EXPECT_FALSE(Exists(f.app + "\\Update.exe"));
    ExpectNoGrowth(start, end);
}

} // namespace
