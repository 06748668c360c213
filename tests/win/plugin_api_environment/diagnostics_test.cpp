// Diagnostics with the delivered debug level 0.
#include "tests/win/plugin_api_environment/vetter_dll.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

using namespace vettertest;

using PrintDebugFn = bool (*)(int, char*, FILE*);
using OpenFn = FILE* (*)();
using CloseFn = int (*)(int);
using VoidFn = void (*)();

// Captures what the plug-in writes to one of the C runtime's streams.
class Capture {
  public:
    // Flushes first so output buffered before the capture still reaches the real target. It keeps
    // a duplicate of the stream's descriptor for Stop to put back, then points that descriptor at
    // a truncated file. The temporary fd can be closed because _dup2 leaves its own copy on the
    // stream's descriptor.
    Capture(FILE* stream, const std::string& path) : stream_(stream), path_(path) {
        fflush(stream_);
        saved_ = _dup(_fileno(stream_));
        int fd = _open(path.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0600);
        _dup2(fd, _fileno(stream_));
        _close(fd);
    }
    // The flush makes sure everything the plug-in wrote is in the file before the old descriptor
    // returns. This is the only place the stream is restored, so each Capture must be stopped once
    // before the test ends.
    std::string Stop() {
        fflush(stream_);
        _dup2(saved_, _fileno(stream_));
        _close(saved_);
        return testsupport::ReadWholeFile(path_);
    }

  private:
    FILE* stream_;
    std::string path_;
    int saved_;
};

// With on-screen output off, no debug file opens. PrintDebug returns false for every level from -1
// to 9, whether it gets a stream or null. ftell staying 0 shows nothing reached the given file
// either.
TEST(VetterDiagnostics, DebugFileStaysClosed) {
    auto& dll = VetterDll::Get();
    *dll.Var<bool>("?PrintDebugOnScreen@@3_NA") = false;
    EXPECT_EQ(Export<OpenFn>("?OpenDebugFile@@YAPAU_iobuf@@XZ")(), nullptr);
    auto print = Export<PrintDebugFn>("?PrintDebug@@YA_NHPADPAU_iobuf@@@Z");
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    char text[] = "message";
    for (int level = -1; level <= 9; ++level) {
        EXPECT_FALSE(print(level, text, file)) << level;
        EXPECT_FALSE(print(level, text, nullptr)) << level;
    }
    EXPECT_EQ(ftell(file), 0);
    fclose(file);
}

TEST(VetterDiagnostics, OnScreenByVerboseLevel) {
    auto& dll = VetterDll::Get();
    bool& onScreen = *dll.Var<bool>("?PrintDebugOnScreen@@3_NA");
    int& verbose = *dll.Var<int>("?VerboseLevel@@3HA");
    auto print = Export<PrintDebugFn>("?PrintDebug@@YA_NHPADPAU_iobuf@@@Z");
    testsupport::TempDir dir;
    // VerboseLevel starts at 6. Levels 6 and 2 print and return true, level 7 is above it and
    // returns false. After verbose becomes 2, level 6 is refused as well, so stderr holds only the
    // two accepted messages, in call order.
    onScreen = true; // set by the engine before the call, effective in it
    Capture err(stderr, dir.file("err.txt"));
    char six[] = "level six|", seven[] = "level seven|", two[] = "level two|";
    bool r6 = print(6, six, nullptr);
    bool r7 = print(7, seven, nullptr);
    verbose = 2;
    bool r2 = print(2, two, nullptr);
    bool r6b = print(6, six, nullptr);
    // Stopped before any expectation runs, so stderr is already back when a failure is reported.
    std::string written = err.Stop();
    // Restores the defaults that the export test checks (VerboseLevel 6, on-screen off), since the
    // DLL's variables persist across tests.
    verbose = 6;
    onScreen = false;
    EXPECT_TRUE(r6);
    EXPECT_FALSE(r7);
    EXPECT_TRUE(r2);
    EXPECT_FALSE(r6b);
    EXPECT_EQ(written, "level six|level two|");
    EXPECT_EQ(Export<OpenFn>("?OpenDebugFile@@YAPAU_iobuf@@XZ")(), nullptr);
}

// The return depends on the mode and on ExternalDebugControl. With it false, mode 0 gives 1 and
// mode 1 gives 0 when nothing is open. With it true, mode 1 gives 2, mode 0 still gives 1, and
// mode 2 gives 0. The flag is reset at the end for later tests.
TEST(VetterDiagnostics, CloseDebugFileModes) {
    auto close = Export<CloseFn>("?CloseDebugFile@@YAHH@Z");
    bool& external = *VetterDll::Get().Var<bool>("?ExternalDebugControl@@3_NA");
    EXPECT_EQ(close(0), 1);
    EXPECT_EQ(close(1), 0); // nothing open
    external = true;
    EXPECT_EQ(close(1), 2);
    EXPECT_EQ(close(0), 1);
    EXPECT_EQ(close(2), 0);
    external = false;
}

TEST(VetterDiagnostics, PrintDLLVersion) {
    testsupport::TempDir dir;
    Capture out(stdout, dir.file("out.txt"));
    Export<VoidFn>("?PrintDLLVersion@@YAXXZ")();
    EXPECT_EQ(out.Stop(), "\nVetter version 1.11.5.1\n");
}

// Either outcome passes: rc 0 must come with the process and OS listing and the closing "Hallo",
// and any other rc must be 1 with an error code in the text.
TEST(VetterDiagnostics, SelfTestListsThroughWmi) {
    testsupport::TempDir dir;
    Capture out(stdout, dir.file("out.txt"));
    int rc = Export<IntFn>("?OldTestFunction@@YAHXZ")();
    std::string text = out.Stop();
    if (rc == 0) {
        EXPECT_NE(text.find("Process Name : "), std::string::npos) << text;
        EXPECT_NE(text.find(" OS Name : \n\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Hallo\n\n"), std::string::npos) << text;
    } else {
        EXPECT_EQ(rc, 1);
        EXPECT_NE(text.find("Error code = 0x"), std::string::npos) << text;
    }
}

} // namespace
