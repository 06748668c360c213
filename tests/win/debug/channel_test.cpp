// The debug channel driven in-process against viewer windows the tests make.
#include "stub/ui/kdebug.h"
#include "stub/util/console.h"
#include "tests/win/debug/private_desktop.h"
#include "win/handles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The chunks this thread's viewer received, in order. TestViewer and the tests clear it between
// phases.
std::vector<std::string> g_chunks;

// Records chunks sent from this thread only: other programs of the test run
// may write to whatever ".KDebug." window exists at the time.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The id is registered by name, so sender and viewer get the same message.
    static const UINT debugMessage = RegisterWindowMessageA(kDebugMessageName);
    if (message == debugMessage) {
        // Only wParam 1 carries a chunk. InSendMessage is false only for sends from this same
        // thread, so chunks from other threads or programs are skipped but still answered with 0.
        if (wParam == 1 && !InSendMessage()) {
            char name[256] = {};
            // The chunk is the atom's name, taken with its returned length. The buffer has room
            // for more than one chunk of kDebugBufferSize.
            UINT n = GlobalGetAtomNameA(static_cast<ATOM>(lParam), name, sizeof name);
            g_chunks.emplace_back(name, n);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterViewerClass() {
    // Registration happens once per process. Later calls return the first result, including a
    // failure.
    static const bool registered = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kDebugViewerClass;
        return RegisterClassA(&wc) != 0;
    }();
    return registered;
}

HWND CreateViewerWindow() {
    if (!RegisterViewerClass()) return nullptr;
    // The window is zero-sized and never shown. It belongs to the calling thread, so sends from
    // that thread reach RecordingProc directly.
    return CreateWindowExA(0, kDebugViewerClass, "test viewer", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

// A viewer window of this thread for the length of one test.
class TestViewer {
  public:
    TestViewer() : window_(CreateViewerWindow()) {
        ConsoleFlush(); // whatever earlier tests left goes elsewhere
        // Anything the flush delivered to the new window is dropped here, so each test sees only
        // its own chunks.
        g_chunks.clear();
    }
    ~TestViewer() {
        if (window_) DestroyWindow(window_);
        g_chunks.clear();
    }
    TestViewer(const TestViewer&) = delete;
    TestViewer& operator=(const TestViewer&) = delete;
    // False when the window could not be made; every test asserts it.
    explicit operator bool() const { return window_ != nullptr; }

  private:
    HWND window_;
};

} // namespace

// 300 letters plus CR LF make 302 bytes. With 128-byte chunks they arrive as 128, 128 and 46
// bytes, and the last chunk ends with CR LF.
TEST(DebugChannel, LongLineArrivesAsChunksOfAtMost128Bytes) {
    TestViewer viewer;
    ASSERT_TRUE(viewer);
    std::string line;
    for (int i = 0; i < 300; ++i)
        line += static_cast<char>('A' + i % 26);
    ConsoleLine(line);

    ASSERT_EQ(g_chunks.size(), 3u);
    EXPECT_EQ(g_chunks[0].size(), kDebugBufferSize);
    EXPECT_EQ(g_chunks[1].size(), kDebugBufferSize);
    EXPECT_EQ(g_chunks[2].size(), 302 - 2 * kDebugBufferSize);
    EXPECT_EQ(g_chunks[2].substr(g_chunks[2].size() - 2), "\r\n");
    EXPECT_EQ(g_chunks[0] + g_chunks[1] + g_chunks[2], line + "\r\n");
}

TEST(DebugChannel, DeliversOnLineEndFullBufferAndFlush) {
    struct Case {
        const char* what;
        std::function<void()> write;
        std::vector<std::string> beforeFlush;
        std::vector<std::string> afterFlush;
    };
    // 126 bytes plus CR LF fill one 128-byte buffer exactly. One extra byte makes the first chunk
    // "…g\r" and moves the "\n" into a second chunk.
    const std::string fits(kDebugBufferSize - 2, 'f');
    const Case cases[] = {
        {"partial text waits for a flush", [] { ConsoleWrite("abc"); }, {}, {"abc"}},
        {"line feed becomes CR LF and ends a chunk",
         [] { ConsoleWrite("one\ntwo"); },
         {"one\r\n"},
         {"two"}},
        {"CR LF is kept as it is", [] { ConsoleWrite("three\r\n"); }, {"three\r\n"}, {}},
        {"std::cout reaches the channel",
         [] { std::cout << "cout " << 7 << std::endl; },
         {"cout 7\r\n"},
         {}},
        {"std::cout line feed without flush",
         [] { std::cout << "four\nfi"; },
         {"four\r\n"},
         {"fi"}},
        {"printf-style", [] { ConsolePrintf("%d-%s\n", 42, "x"); }, {"42-x\r\n"}, {}},
        {"line of exactly one buffer", [&] { ConsoleLine(fits); }, {fits + "\r\n"}, {}},
        {"line one byte longer than the buffer",
         [&] { ConsoleLine(fits + "g"); },
         {fits + "g\r", "\n"},
         {}},
        {"empty line", [] { ConsoleLine(""); }, {"\r\n"}, {}},
        {"line of the utility layer", [] { utilout::Line("QueryValue"); }, {"QueryValue\r\n"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestViewer viewer;
        ASSERT_TRUE(viewer);
        // beforeFlush is what the write delivered on its own. The list is then cleared, so
        // afterFlush holds only what ConsoleFlush sent.
        c.write();
        EXPECT_EQ(g_chunks, c.beforeFlush);
        g_chunks.clear();
        ConsoleFlush();
        EXPECT_EQ(g_chunks, c.afterFlush);
    }
}

TEST(DebugChannel, WritingWithoutViewerDropsTextAndGoesOn) {
    // The precondition is that no viewer window exists at all, in this process or any other.
    ASSERT_EQ(FindWindowA(kDebugViewerClass, nullptr), nullptr);
    DWORD start = GetTickCount();
    for (int i = 0; i < 500; ++i)
        ConsoleLine("nobody listens " + std::to_string(i));
    ConsoleWrite("unfinished");
    ConsoleFlush();
    // 500 lines, a partial line and a flush must take under 2 s together, so writing with no
    // viewer does not wait.
    EXPECT_LT(GetTickCount() - start, 2000u);

    // Nothing of the dropped text is left over for the next viewer.
    TestViewer viewer;
    ASSERT_TRUE(viewer);
    ConsoleLine("after");
    EXPECT_EQ(g_chunks, std::vector<std::string>{"after\r\n"});
}

namespace {

// A viewer window on a thread of its own that never reads its messages.
class UnresponsiveViewer {
  public:
    // Both events are manual-reset. The thread is made only if both events exist, and the
    // constructor waits up to 10 s for created_, so window() is settled when it returns.
    UnresponsiveViewer()
        : created_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        if (created_ && release_) thread_.reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
        if (thread_) WaitForSingleObject(created_.get(), 10000);
    }
    ~UnresponsiveViewer() {
        // Release first, then join, so the thread can destroy its own window.
        if (release_) SetEvent(release_.get());
        if (thread_) WaitForSingleObject(thread_.get(), 10000);
    }
    UnresponsiveViewer(const UnresponsiveViewer&) = delete;
    UnresponsiveViewer& operator=(const UnresponsiveViewer&) = delete;
    HWND window() const { return window_; }

  private:
    static DWORD WINAPI Run(void* param) {
        auto* self = static_cast<UnresponsiveViewer*>(param);
        // The window is made only when UsePrivateDesktop() is true; otherwise window() stays null
        // and the test stops at its assert.
        if (UsePrivateDesktop()) self->window_ = CreateViewerWindow();
        SetEvent(self->created_.get());
        // The thread blocks here without reading messages, so every send to its window waits until
        // the send times out.
        WaitForSingleObject(self->release_.get(), 30000);
        if (self->window_) DestroyWindow(self->window_);
        return 0;
    }

    win::Handle created_;
    win::Handle release_;
    win::Handle thread_;
    // Written by the thread before it sets created_, and read only after the constructor has
    // waited on that event.
    HWND window_ = nullptr;
};

} // namespace

TEST(DebugChannel, ViewerThatDoesNotAnswerHoldsEachChunkAboutASecond) {
    ASSERT_TRUE(RegisterViewerClass());
    UnresponsiveViewer stuck;
    ASSERT_NE(stuck.window(), nullptr);
    // The stuck window must be the one FindWindowA returns, so ConsoleLine sends to it and not to
    // some other viewer.
    ASSERT_EQ(FindWindowA(kDebugViewerClass, nullptr), stuck.window());

    std::vector<DWORD> took;
    for (int i = 0; i < 3; ++i) {
        DWORD start = GetTickCount();
        ConsoleLine("stuck " + std::to_string(i));
        took.push_back(GetTickCount() - start);
    }

    // The first send really waited for the viewer, and none waited much longer.
    EXPECT_GE(took[0], kDebugSendTimeoutMs * 8 / 10);
    for (DWORD ms : took)
        EXPECT_LE(ms, kDebugSendTimeoutMs * 16 / 10);
}
