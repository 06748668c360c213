// The shipped stub and the debugview tool, run as separate processes.
#include "stub/ui/kdebug.h"
#include "tests/support/wine_test_support.h"
#include "tests/win/debug/private_desktop.h"
#include "win/handles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// handle owns the process handle. pid stays 0 when CreateProcessA failed, which the tests assert
// against.
struct Process {
    win::Handle handle;
    DWORD pid = 0;
};

Process Start(const std::string& commandLine, HANDLE standardOutput = nullptr) {
    std::string desktop = PrivateDesktopName();
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    // The desktop name is passed only when it is non-empty, and through a writable local copy that
    // outlives CreateProcessA.
    si.lpDesktop = desktop.empty() ? nullptr : &desktop[0];
    if (standardOutput) {
        // Standard output and standard error both go to the given handle. Handle inheritance is
        // turned on only in this case, so the child can use it.
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = standardOutput;
        si.hStdError = standardOutput;
    }
    PROCESS_INFORMATION pi = {};
    std::string cmd = commandLine;
    Process p;
    if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, standardOutput ? TRUE : FALSE, 0,
                       nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        p.handle.reset(pi.hProcess);
        p.pid = pi.dwProcessId;
    }
    return p;
}

// Exit code, or -1 when the process is still running after timeoutMs.
long WaitExit(const Process& p, DWORD timeoutMs) {
    // Also -1 when the wait fails, for instance on an empty handle.
    if (WaitForSingleObject(p.handle.get(), timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(p.handle.get(), &code);
    return static_cast<long>(code);
}

// The viewer window belonging to process pid, once it exists.
HWND WaitForViewerWindow(DWORD pid) {
    // Polls every 20 ms for up to 10 s. It walks all top-level viewer windows and takes the one
    // owned by pid, so viewers of other processes are ignored.
    for (DWORD until = GetTickCount() + 10000; GetTickCount() < until; Sleep(20)) {
        for (HWND w = FindWindowExA(nullptr, nullptr, kDebugViewerClass, nullptr); w;
             w = FindWindowExA(nullptr, w, kDebugViewerClass, nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == pid) return w;
        }
    }
    return nullptr;
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}
std::string Viewer() {
    return Quoted(testsupport::DistDir() + "\\debugview.exe");
}

// Ends a viewer when a test stops early; a viewer ends by itself anyway.
class ViewerRun {
  public:
    // The window is looked up only when the start succeeded. The destructor ends the viewer with
    // code 1, and only if it is still running.
    explicit ViewerRun(const std::string& options) : process_(Start(Viewer() + " " + options)) {
        if (process_.pid) window_ = WaitForViewerWindow(process_.pid);
    }
    ~ViewerRun() {
        if (process_.handle && WaitExit(process_, 0) == -1)
            TerminateProcess(process_.handle.get(), 1);
    }
    ViewerRun(const ViewerRun&) = delete;
    ViewerRun& operator=(const ViewerRun&) = delete;
    HWND window() const { return window_; }
    const Process& process() const { return process_; }
    long Close() {
        // Close returns the viewer's exit code, or -1 if it is still running after 5 s.
        PostMessageA(window_, WM_CLOSE, 0, 0);
        return WaitExit(process_, 5000);
    }

  private:
    Process process_;
    HWND window_ = nullptr;
};

} // namespace

// The worked example of docs/debugview.md.
TEST(DebugView, StubStartAndEndLinesReachTheViewerFile) {
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string log = dir.file("stub-debug.txt");
    // The file starts with text from an earlier run, to show the viewer appends instead of
    // overwriting.
    ASSERT_TRUE(testsupport::WriteWholeFile(log, "earlier run\r\n"));

    // The viewer ends with this test process or after 60 s, whichever comes first.
    ViewerRun viewer("--out " + Quoted(log) + " --exit-after-ms 60000 --exit-with-pid " +
                     std::to_string(GetCurrentProcessId()));
    ASSERT_NE(viewer.window(), nullptr);

    const std::string stubLine = Quoted(testsupport::DistDir() + "\\stub.exe") + " /SleepX=0 /hide";
    Process stub = Start(stubLine);
    ASSERT_NE(stub.pid, 0u);
    ASSERT_EQ(WaitExit(stub, 30000), 0);

    const std::string pid = std::to_string(stub.pid);
    // Each expected line is the stub's pid, a marker and the stub's exact command line closed by
    // "<".
    const std::string startLine = pid + " ==== STUB START ====> " + stubLine + "<\r\n";
    const std::string endLine = pid + " ==== STUB END ====> " + stubLine + "<\r\n";
    const std::string text = testsupport::ReadWholeFile(log);
    EXPECT_EQ(text.rfind("earlier run\r\n", 0), 0u) << "the file is appended to";
    const size_t start = text.find(startLine);
    // The end line is expected to be followed by one more empty line.
    const size_t end = text.find(endLine + "\r\n");
    ASSERT_NE(start, std::string::npos) << text;
    ASSERT_NE(end, std::string::npos) << text;
    EXPECT_LT(start, end);

    EXPECT_EQ(viewer.Close(), 0);
}

TEST(DebugView, WithoutOutFileWritesChunksToStandardOutput) {
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string captured = dir.file("stdout.txt");
    {
        // The handle is inheritable, so the viewer can write to it. The inner scope closes it
        // before the file is read.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        win::File out(CreateFileA(captured.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(out);
        Process viewer = Start(Viewer() + " --exit-after-ms 30000", out.get());
        ASSERT_NE(viewer.pid, 0u);
        HWND window = WaitForViewerWindow(viewer.pid);
        ASSERT_NE(window, nullptr);
        // This viewer must be the first one FindWindowA returns, so this process's chunks go to
        // it.
        ASSERT_EQ(FindWindowA(kDebugViewerClass, nullptr), window);

        ConsoleLine(std::string(200, 'x')); // two chunks, read before each send returns
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitExit(viewer, 5000), 0);
    }
    // 200 bytes plus CR LF split over two 128-byte chunks, and the viewer's output must join them
    // into one line.
    EXPECT_NE(testsupport::ReadWholeFile(captured).find(std::string(200, 'x') + "\r\n"),
              std::string::npos);
}

TEST(DebugView, EndsByItselfAfterItsTimeOrWithTheFollowedProcess) {
    ViewerRun timed("--exit-after-ms 500");
    ASSERT_NE(timed.window(), nullptr);
    // A 500 ms limit has to end the viewer with code 0 well within the 10 s wait.
    EXPECT_EQ(WaitExit(timed.process(), 10000), 0);

    ViewerRun followed("--exit-after-ms 60000");
    ASSERT_NE(followed.window(), nullptr);
    // The follower watches the first viewer's pid, so closing that viewer must end the follower
    // too, with code 0.
    ViewerRun follower("--exit-after-ms 60000 --exit-with-pid " +
                       std::to_string(followed.process().pid));
    ASSERT_NE(follower.window(), nullptr);
    EXPECT_EQ(followed.Close(), 0);
    EXPECT_EQ(WaitExit(follower.process(), 10000), 0) << "long before its own time is up";
}

TEST(DebugView, RejectsBadOptions) {
    // A missing value, a non-number, a negative time and an unknown option must each make the
    // viewer exit with code 2.
    const char* bad[] = {
        "--exit-after-ms", "--exit-after-ms soon", "--exit-after-ms -5", "--exit-with-pid", "--out",
        "--verbose"};
    for (const char* options : bad) {
        SCOPED_TRACE(options);
        Process viewer = Start(Viewer() + " " + options);
        ASSERT_NE(viewer.pid, 0u);
        EXPECT_EQ(WaitExit(viewer, 10000), 2);
    }
}
