/*
 * Tests HTTP_DownloadFile_Incremental and its helpers against the local test servers. It covers
 * downloads to memory (empty target) and to a file, progress reports, missing lengths, error
 * pages, cut connections, aborts and plain failures. A TProgBar built on RecordProgress writes
 * into the global g_log, which each test resets before its download. A file download passes
 * through a temporary file named target + "." + a number; the tests compute that number from the
 * body size and kServerStamp to check what stays behind. FilesIn and Exists inspect the folder
 * afterwards.
 */
#include "servers.h"

#include "stub/net/commutils.h"
#include "stub/net/inethttp.h"
#include "stub/net/progbar.h"
#include "stub/util/abort_request.h"
#include "tests/support/wine_test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using httptest::PatternBytes;
using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

namespace {

// Progress events of one download, in the order they came.
struct ProgressLog {
    // Counts only start events with a positive maximum; starts whose maximum is zero or less are
    // ignored.
    int inits = 0;
    // The maximum of the last counted start, i.e. the number of steps the download announced.
    int32_t count = 0;
    int32_t position = 0;
    int steps = 0;
    std::string lastText;
    int abortAtStep = 0; // > 0: set the abort flag on that step
};
ProgressLog g_log;

// Only kProgressStart and kProgressStep are recorded; any other kind and the unnamed arguments are
// ignored.
void RecordProgress(int32_t kind, int32_t, int32_t maximum, int32_t position, int32_t,
                    const std::string& text) {
    if (kind == kProgressStart && maximum > 0) {
        ++g_log.inits;
        g_log.count = maximum;
        g_log.position = position;
    } else if (kind == kProgressStep) {
        ++g_log.steps;
        g_log.lastText = text;
        // Compared after the increment, so abortAtStep = 3 sets the flag during the third step,
        // and 0 never sets it.
        if (g_log.abortAtStep > 0 && g_log.steps == g_log.abortAtStep) SetAbortRequested(true);
    }
}

struct Result {
    std::string memory;
    std::string error;
};

// The abort flag is process-wide, so it is cleared first; a flag left set by an earlier download
// would otherwise end this one.
Result Download(const std::string& url, const std::string& target, TProgBar* bar = nullptr) {
    Result r;
    SetAbortRequested(false);
    HTTP_DownloadFile_Incremental(nullptr, url, target, r.memory, bar, r.error);
    return r;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Only plain files are listed, so the "." and ".." entries are skipped; a folder that cannot be
// searched gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// Packed DOS date of the servers' Last-Modified, Tue, 05 Mar 2024 14:30:58.
constexpr uint32_t kServerStamp = 1483043805u;

} // namespace

TEST(InetHTTP, SmallFileIsReadOneBytePerCall) {
    REQUIRE_SERVERS(s);
    TempDir dir;
    const std::string target = dir.file("tiny.bin");
    g_log = ProgressLog();
    TProgBar bar(RecordProgress);
    const Result r = Download(s.http + "/tiny.bin", target, &bar);
    EXPECT_EQ(r.error, "");
    // With a target, the body goes only to the file and memory stays empty.
    EXPECT_EQ(r.memory, "");
    EXPECT_TRUE(httptest::IsPattern(ReadWholeFile(target), 7));
    // chunk 1: Ceil(7 / 1) + 1 steps announced, one step per byte.
    EXPECT_EQ(g_log.inits, 1);
    EXPECT_EQ(g_log.count, 8);
    EXPECT_EQ(g_log.position, 1);
    EXPECT_EQ(g_log.steps, 7);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"tiny.bin"}); // no temp file left
}

TEST(InetHTTP, HundredThousandBytesInChunksOf8192) {
    REQUIRE_SERVERS(s);
    TempDir dir;
    const std::string target = dir.file("k100.bin");
    g_log = ProgressLog();
    TProgBar bar(RecordProgress);
    const Result r = Download(s.http + "/k100.bin", target, &bar);
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(httptest::IsPattern(ReadWholeFile(target), 100000));
    // Ceil(100000 / 8192) = 13 steps plus 1 gives 14 announced; 12 full chunks make 98304 bytes
    // and a 13th step carries the remaining 1696.
    EXPECT_EQ(g_log.count, 14);
    EXPECT_EQ(g_log.steps, 13); // 12 full chunks and the rest
    // Amounts in bytes up to 102400.
    EXPECT_EQ(g_log.lastText.rfind("100000/100000 BytesArr", 0), 0u) << g_log.lastText;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"k100.bin"});
}

TEST(InetHTTP, MemoryDownloadAndSizeQuery) {
    REQUIRE_SERVERS(s);
    const Result r = Download(s.http + "/m2.bin", "");
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(httptest::IsPattern(r.memory, 2000000));
    // -1 stands both for a missing Content-Length and for a refused connection (port 1 below).
    EXPECT_EQ(HTTP_GetFileSize(s.http + "/k100.bin"), 100000);
    EXPECT_EQ(HTTP_GetFileSize(s.script + "/nolength/3000"), -1);
    EXPECT_EQ(HTTP_GetFileSize("http://127.0.0.1:1/nothing"), -1);
}

TEST(InetHTTP, NoContentLength) {
    REQUIRE_SERVERS(s);
    const std::string url = s.script + "/nolength/30000";
    const Result inMemory = Download(url, "");
    EXPECT_EQ(inMemory.error, "");
    EXPECT_TRUE(httptest::IsPattern(inMemory.memory, 30000));

    // The body reaches the temporary file, but the size test (against
    // 4294967295) never passes: the target stays as it was, no error is set.
    TempDir dir;
    const std::string target = dir.file("Setup.exe");
    ASSERT_TRUE(WriteWholeFile(target, "old"));
    const Result toFile = Download(url, target);
    EXPECT_EQ(toFile.error, "");
    EXPECT_EQ(ReadWholeFile(target), "old");
    // Both operands are 32-bit unsigned, so the sum wraps: 4294967295 + 1483043805 gives
    // 1483043804, one less than kServerStamp.
    const std::string temp = target + "." + std::to_string(0xFFFFFFFFu + kServerStamp);
    EXPECT_TRUE(httptest::IsPattern(ReadWholeFile(temp), 30000));
}

TEST(InetHTTP, ErrorPageWithLengthIsStoredAndRecognised) {
    REQUIRE_SERVERS(s);
    TempDir dir;
    const std::string target = dir.file("Setup.exe");
    const std::string url = s.script + "/404/Setup.exe";
    const Result r = Download(url, target);
    EXPECT_EQ(r.error, ""); // the status is not examined
    const std::string page = ReadWholeFile(target);
    EXPECT_NE(page.find("404 Not Found"), std::string::npos);
    // IsErrorPage accepts either a path or the page text; both must recognise the same 404 body.
    EXPECT_TRUE(IsErrorPage(target, ""));
    EXPECT_TRUE(IsErrorPage("", page));
    std::string message;
    ErrorPageMessage(target, "", url, "default", message);
    EXPECT_EQ(message, "<B>404 File Not Found...</B><P><P>URL:  " + url +
                           ".<P><P>Please make sure the file is available and access is allowed "
                           "to this file.");

    // This body also arrives with no error set, and is still recognised as a page from its text
    // alone.
    const Result portal = Download(s.script + "/html/Setup.exe", "");
    EXPECT_EQ(portal.error, "");
    EXPECT_TRUE(IsErrorPage("", portal.memory));

    // A real package is no page; a file that exists wins over the text.
    const std::string package = dir.file("k100.bin");
    ASSERT_EQ(Download(s.http + "/k100.bin", package).error, "");
    EXPECT_FALSE(IsErrorPage(package, page));
    ErrorPageMessage(package, page, url, "default", message);
    EXPECT_EQ(message, "default");
    // A file that does not exist: the text is tested.
    EXPECT_TRUE(IsErrorPage(dir.file("none.htm"), page));
}

TEST(InetHTTP, SchemeIsAddedWhenMissing) {
    REQUIRE_SERVERS(s);
    const std::string bare = s.http.substr(std::string("http://").size()) + "/tiny.bin";
    const Result r = Download(bare, "");
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(httptest::IsPattern(r.memory, 7));
    const Result upper = Download("HTTP://" + bare, "");
    EXPECT_EQ(upper.error, "");
    EXPECT_TRUE(httptest::IsPattern(upper.memory, 7));
}

TEST(InetHTTP, SecondDownloadDeletesWhatTheFirstLeft) {
    REQUIRE_SERVERS(s);
    TempDir dir;
    const std::string target = dir.file("k100.bin");
    // A cut transfer leaves its partial temporary file.
    const Result cut = Download(s.script + "/cut/100000/40000", target);
    EXPECT_NE(cut.error, "");
    // The cut transfer announces 100000 bytes, so the partial is target + ".1483143805".
    const std::string partial = target + "." + std::to_string(100000u + kServerStamp);
    EXPECT_TRUE(Exists(partial));
    ASSERT_TRUE(WriteWholeFile(target + ".old", "x"));
    // This name shares the target's prefix but not target + ".", so the cleanup must spare it
    // while the ".old" file goes.
    ASSERT_TRUE(WriteWholeFile(dir.file("k100.binx"), "keep")); // not target + "."

    const Result second = Download(s.http + "/k100.bin", target);
    EXPECT_EQ(second.error, "");
    EXPECT_TRUE(httptest::IsPattern(ReadWholeFile(target), 100000));
    EXPECT_FALSE(Exists(partial));
    EXPECT_FALSE(Exists(target + ".old"));
    EXPECT_TRUE(Exists(dir.file("k100.binx")));
}

TEST(InetHTTP, CutConnectionLeavesTheTargetAndReportsIt) {
    REQUIRE_SERVERS(s);
    TempDir dir;
    const std::string target = dir.file("Setup.exe");
    ASSERT_TRUE(WriteWholeFile(target, "old"));
    const Result toFile = Download(s.script + "/cut/100000/40000", target);
    EXPECT_EQ(ReadWholeFile(target), "old");
    // The error text starts with the byte count reached before the cut.
    EXPECT_EQ(toFile.error.rfind("40000 --- Error downloading file", 0), 0u) << toFile.error;

    const Result inMemory = Download(s.script + "/cut/100000/40000", "");
    EXPECT_NE(inMemory.error, "") << "a short body must not pass as a complete download";
}

// -1 until the timer first fires; only that first firing records the step count, so later firings
// do not move it.
static int g_stepsAtAbort = -1;

// A timer procedure is stdcall on 32-bit Windows: a lambda does not convert.
static void CALLBACK AbortFromTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (g_stepsAtAbort < 0) g_stepsAtAbort = g_log.steps;
    SetAbortRequested(true);
}

// The main window's close handler sets the flag while the download loop
// dispatches messages; a timer stands in for the close.
TEST(InetHTTP, AbortEndsAfterTheCurrentChunk) {
    REQUIRE_SERVERS(s);
    TempDir dir;
    const std::string target = dir.file("Setup.exe");
    ASSERT_TRUE(WriteWholeFile(target, "old"));
    g_log = ProgressLog();
    g_stepsAtAbort = -1;
    // A thread timer without a window: its procedure runs only when this thread dispatches
    // messages, i.e. from inside the download loop.
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, AbortFromTimer);
    ASSERT_NE(timer, 0u);
    TProgBar bar(RecordProgress);
    const DWORD start = GetTickCount();
    // 200000 bytes in 1024-byte pieces every 20 ms: about 4 s without abort.
    Result r;
    HTTP_DownloadFile_Incremental(nullptr, s.script + "/slow/200000/20", target, r.memory, &bar,
                                  r.error);
    const DWORD took = GetTickCount() - start;
    KillTimer(nullptr, timer);
    // Cleared here so the flag set by the timer does not reach later tests.
    SetAbortRequested(false);
    EXPECT_EQ(r.error, "Download Aborted");
    // Well under the roughly 4 s a full transfer takes, so the abort ended it early.
    EXPECT_LT(took, 2500u);
    ASSERT_GE(g_stepsAtAbort, 0);
    EXPECT_LE(g_log.steps - g_stepsAtAbort, 1); // at most the chunk being read
    EXPECT_EQ(ReadWholeFile(target), "old");
}

TEST(InetHTTP, FailuresAndTheirTexts) {
    REQUIRE_SERVERS(s);
    TempDir dir;
    const std::string target = dir.file("Setup.exe");
    ASSERT_TRUE(WriteWholeFile(target, "old"));
    const std::string zero = s.script + "/zero";
    // Each failure gives its own text, and neither one touches the target or leaves a temporary
    // file.
    EXPECT_EQ(Download(zero, target).error, zero + " --- File Not Found !");
    const std::string refused = "http://127.0.0.1:1/Setup.exe";
    EXPECT_EQ(Download(refused, target).error, "Unable to open Internet Connection: " + refused);
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"Setup.exe"});
}

TEST(InetHTTP, ReleaseWinInetThenUseAgain) {
    REQUIRE_SERVERS(s);
    ASSERT_TRUE(httptest::IsPattern(Download(s.http + "/tiny.bin", "").memory, 7));
    // After the release, a new download must set WinINet up again and succeed.
    ReleaseWinInet();
    EXPECT_TRUE(httptest::IsPattern(Download(s.http + "/tiny.bin", "").memory, 7));
    std::string reason = "unchanged";
    const bool connected = CheckInternetConnection(reason);
    EXPECT_EQ(connected, IsInternetConnected());
    // The reason is only checked when connected; the offline text is not fixed by this test.
    if (connected) {
        EXPECT_EQ(reason, "");
    }
    ReleaseWinInet();
}
