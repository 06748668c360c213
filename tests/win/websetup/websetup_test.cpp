// The web-download setup of the real stub.exe: a web stub made by stubpack
// fetches its setup package from the local test servers (or takes it from
// beside itself), checks the token and runs it through the setup run.
#include "stub/setup/websetup.h"
#include "tests/support/wine_test_support.h"
#include "tests/win/http/servers.h"
#include "tests/win/setup/setup_driver.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using namespace setuptest;

// Web stubs are packed with this token, and the tests expect only packages carrying the same token
// to pass the stub's check.
constexpr char kToken[] = "Web-Token-7";

// Joins every box a run saw into "[title: text]" pieces so a failed expectation prints what the
// stub showed; a run with no boxes gives an empty string.
std::string Boxes(const StubRun& r) {
    std::string out;
    for (const auto& b : r.boxes)
        out += "[" + b.title + ": " + b.text + "]";
    return out;
}

// A file name no other test run uses at the same time.
std::string UniqueName(const std::string& stem) {
    // The counter is static, so successive calls in one process differ, and the process id
    // separates test processes: UniqueName("Pkg") gives "Pkg_<pid>_1", then "Pkg_<pid>_2", so
    // repeated cases never share a published or downloaded file.
    static unsigned calls = 0;
    return stem + "_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++calls) +
           ".exe";
}

// A setup package with the stand-in engine and a web stub that names it.
struct Web {
    // Declared first, so it exists before the constructor body builds paths inside it and is
    // destroyed after the strings that name them.
    testsupport::TempDir dir;
    std::string package; // the real setup package, in dir
    std::string stub;    // the web-download stub, in its own folder
    // The engine writes its record here; Run passes the path through STANDIN_ENGINE_RECORD, and
    // EngineRan reads it back.
    std::string record;
    // The download file name the stub was packed with; Downloaded appends it to the download
    // folder.
    std::string fileName;
    // True only when both Pack calls succeeded, so each test asserts it before running anything.
    bool ok = false;

    // packageArgs: the package's download block (its token); stubArgs: the
    // web stub's options after the source, file name and token.
    Web(const std::string& source, const std::string& name, const std::string& packageArgs,
        const std::string& stubArgs)
        : fileName(name) {
        MakePayload(dir.file("pay"));
        package = dir.file("package.bin");
        record = dir.file("record.txt");
        // The stub gets a subfolder of its own, so a file written beside it lands in "stub" and
        // not next to package.bin.
        CreateDirectoryA(dir.file("stub").c_str(), nullptr);
        stub = dir.file("stub") + "\\WebSetup.exe";
        // The package is packed from the payload, and the stub with no payload; the stub's options
        // start with the source, file name and token, and stubArgs follow, e.g. "...
        // --download-token Web-Token-7 --ask-download".
        ok = Pack(dir.file("pay"), package, packageArgs) &&
             Pack("", stub,
                  "--web-download --download-source \"" + source + "\" --download-file \"" + name +
                      "\" --download-token " + kToken + " " + stubArgs);
        GiveOwnTime(stub);
        // Removes any package an earlier run left under the same name, so the existence checks see
        // only this run's download.
        DeleteFileA(Downloaded().c_str());
    }
    // Where the web stub puts the downloaded package: a folder of its own
    // beside the setup folder.
    std::string Downloaded() const { return SetupFolderOf(stub) + "_DL\\" + fileName; }
    // The record path comes first, then any pairs the test adds, such as an engine exit code or
    // dialog delay.
    Env EngineEnv(const Env& more = {}) const {
        Env env = {{"STANDIN_ENGINE_RECORD", record}};
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }
    StubRun Run(const std::string& args = "", const BoxAnswer& answer = nullptr,
                const Env& more = {}, const std::function<void(DWORD)>& onTick = nullptr) const {
        // args follows the quoted stub path directly, so callers give it a leading space, as in "
        // /own"; the run is allowed 60000 ms, and onTick receives the stub's process id while it
        // runs.
        return RunStub("\"" + stub + "\"" + args, EngineEnv(more), answer, 60000, onTick);
    }
    // The engine counts as started once its record holds any entry.
    bool EngineRan() const { return !ReadRecord(record).empty(); }
};

// Publishes bytes on nginx under a folder of its own; removed afterwards.
struct Published : httptest::ServedFolder {
    Published(const httptest::Servers& s, const std::string& name, const std::string& bytes)
        : ServedFolder(s) {
        // The stub asks for the source URL plus "/" plus the file name, so the bytes go under
        // exactly that name in the served folder.
        testsupport::WriteWholeFile(file(name), bytes);
    }
};

// Builds a package from a fresh payload and returns its bytes, or "" if packing fails; an empty
// token packs no download block at all, which is a case in the mismatch test.
std::string PackageWithToken(const std::string& token) {
    testsupport::TempDir dir;
    MakePayload(dir.file("pay"));
    const std::string out = dir.file("p.bin");
    const std::string args = token.empty() ? "" : "--download-token " + token;
    if (!Pack(dir.file("pay"), out, args)) return "";
    return testsupport::ReadWholeFile(out);
}

TEST(WebSetup, DownloadsChecksRunsAndDeletesThePackage) {
    REQUIRE_SERVERS(s);
    const std::string name = UniqueName("Pkg");
    Published pub(s, name, PackageWithToken(kToken));
    Web w(pub.url, name, "", "");
    ASSERT_TRUE(w.ok);
    const std::string folder = SetupFolderOf(w.stub);
    bool seenDownloaded = false;
    // The engine is told to exit with 3010 to show the stub returns the engine's code; the tick
    // polls for the downloaded file because it is gone again by the end of the run.
    StubRun r = w.Run(" /own", nullptr, {{"STANDIN_ENGINE_EXIT_CODE", "3010"}},
                      [&](DWORD) { seenDownloaded = seenDownloaded || Exists(w.Downloaded()); });
    EXPECT_EQ(r.exitCode, 3010);
    EXPECT_TRUE(r.boxes.empty()) << Boxes(r);
    Record rec = ReadRecord(w.record);
    ASSERT_FALSE(rec.empty());
    // Expected engine command line: Engine.exe in the setup folder, the stub's own argument, then
    // the thread token the engine recorded and the stub path as OriginExe.
    EXPECT_EQ(rec["CommandLine"], folder + "\\Engine.exe /own /TH_ID=" + rec["ThreadToken"] +
                                      " /OriginExe=\"" + w.stub + "\"");
    EXPECT_EQ(rec["ShowWindow"], std::to_string(SW_SHOW));
    EXPECT_TRUE(seenDownloaded) << w.Downloaded();
    // After the engine ends, both the downloaded package and the whole setup folder must be
    // removed.
    EXPECT_FALSE(Exists(w.Downloaded()));
    EXPECT_FALSE(Exists(folder));
}

TEST(WebSetup, ATokenMismatchShowsBadSecretTokenStartsNothingAndDeletesTheFile) {
    REQUIRE_SERVERS(s);
    struct {
        const char* what;
        const char* token;
    } cases[] = {{"another token", "Other-Token"}, {"no download block", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = UniqueName("Bad");
        Published pub(s, name, PackageWithToken(c.token));
        Web w(pub.url, name, "", "");
        ASSERT_TRUE(w.ok);
        StubRun r = w.Run("", [](const Box& b) { b.Press("OK"); });
        EXPECT_EQ(r.exitCode, 0);
        ASSERT_EQ(r.boxes.size(), 1u) << Boxes(r);
        EXPECT_EQ(r.boxes[0].title, "Error");
        EXPECT_NE(r.boxes[0].text.find("Bad Secret Token!"), std::string::npos) << Boxes(r);
        // A token failure must not be worded as a missing file.
        EXPECT_EQ(r.boxes[0].text.find("404"), std::string::npos) << Boxes(r);
        EXPECT_FALSE(w.EngineRan());
        EXPECT_FALSE(Exists(w.Downloaded()));
        EXPECT_FALSE(Exists(SetupFolderOf(w.stub)));
    }
}

TEST(WebSetup, AWebPageServedInsteadOfThePackageShowsTheNotFoundMessage) {
    REQUIRE_SERVERS(s);
    // Both script paths answer with a web page instead of package bytes.
    for (const char* kind : {"/html", "/404"}) {
        SCOPED_TRACE(kind);
        const std::string name = UniqueName("Page");
        Web w(s.script + kind, name, "", "");
        ASSERT_TRUE(w.ok);
        StubRun r = w.Run("", [](const Box& b) { b.Press("OK"); });
        EXPECT_EQ(r.exitCode, 0);
        ASSERT_EQ(r.boxes.size(), 1u) << Boxes(r);
        const std::string& text = r.boxes[0].text;
        EXPECT_NE(text.find("404 File Not Found..."), std::string::npos) << text;
        // The message names the full URL the stub asked for, source plus "/" plus file name.
        EXPECT_NE(text.find(s.script + kind + "/" + name), std::string::npos) << text;
        EXPECT_EQ(text.find("Bad Secret Token!"), std::string::npos) << text;
        EXPECT_FALSE(w.EngineRan());
        EXPECT_FALSE(Exists(w.Downloaded()));
    }
}

TEST(WebSetup, AFileBesideTheStubIsUsedAsItIsUnlessItem2AsksForTheDownload) {
    REQUIRE_SERVERS(s);
    struct {
        const char* what;
        const char* besideToken; // token of the file beside the stub
        const char* stubArgs;
        bool downloads;
    } cases[] = {
        // The source cannot be reached and the question is on: neither is used.
        {"beside", kToken, "--ask-download", false},
        // The file beside the stub would fail the token check: only the
        // download can succeed.
        {"item 2 = 1", "Other-Token", "--always-download", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = UniqueName("Beside");
        Published pub(s, name, PackageWithToken(kToken));
        const std::string source = c.downloads ? pub.url : "http://127.0.0.1:1/nothing";
        Web w(source, name, "", c.stubArgs);
        ASSERT_TRUE(w.ok);
        const std::string beside = w.dir.file("stub") + "\\" + name;
        const std::string besideBytes = PackageWithToken(c.besideToken);
        ASSERT_TRUE(testsupport::WriteWholeFile(beside, besideBytes));
        StubRun r = w.Run();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.boxes.empty()) << Boxes(r);
        EXPECT_TRUE(w.EngineRan());
        // In both cases the file beside the stub is left byte for byte as written.
        EXPECT_EQ(testsupport::ReadWholeFile(beside), besideBytes);
        EXPECT_FALSE(Exists(w.Downloaded()));
    }
}

TEST(WebSetup, TheDownloadQuestionNamesTheSizeAndNoStartsNothing) {
    REQUIRE_SERVERS(s);
    for (const char* answer : {"Yes", "No"}) {
        SCOPED_TRACE(answer);
        const std::string name = UniqueName("Ask");
        Published pub(s, name, PackageWithToken(kToken));
        // 1572864 bytes is 1572864 / 1048576 = 1.50 MB, the size the question must show.
        Web w(pub.url, name, "", "--ask-download --setup-size 1572864");
        ASSERT_TRUE(w.ok);
        const std::string a = answer;
        bool downloaded = false;
        StubRun r = w.Run(
            "", [a](const Box& b) { b.Press(a); }, {},
            [&](DWORD) { downloaded = downloaded || Exists(w.Downloaded()); });
        EXPECT_EQ(r.exitCode, 0);
        ASSERT_EQ(r.boxes.size(), 1u) << Boxes(r);
        EXPECT_EQ(r.boxes[0].title, "Confirm");
        EXPECT_NE(r.boxes[0].text.find("INTERNET DOWNLOAD"), std::string::npos) << Boxes(r);
        EXPECT_NE(r.boxes[0].text.find("Size: 1.50 MB"), std::string::npos) << Boxes(r);
        EXPECT_EQ(w.EngineRan(), a == "Yes");
        EXPECT_EQ(downloaded, a == "Yes");
        EXPECT_FALSE(Exists(w.Downloaded()));
    }
}

TEST(WebSetup, HiddenOperationAsksNothingAndStartsTheEngineHidden) {
    REQUIRE_SERVERS(s);
    struct {
        const char* what;
        const char* stubArgs;
        const char* args;
    } cases[] = {
        {"/hide", "--ask-download", " /hide"},
        {"item 4", "--ask-download --hidden", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = UniqueName("Hidden");
        Published pub(s, name, PackageWithToken(kToken));
        Web w(pub.url, name, "", c.stubArgs);
        ASSERT_TRUE(w.ok);
        // A box would be answered "No", but none may appear; the engine must still run, recorded
        // with SW_HIDE.
        StubRun r = w.Run(c.args, [](const Box& b) { b.Press("No"); });
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.boxes.empty()) << Boxes(r);
        EXPECT_EQ(ReadRecord(w.record)["ShowWindow"], std::to_string(SW_HIDE));
        EXPECT_FALSE(Exists(w.Downloaded()));
    }
}

// A transfer without Content-Length never replaces its target: a package of
// that name left where the download goes must not be run in its place.
TEST(WebSetup, ADownloadThatProducesNoFileNeverRunsAStalePackage) {
    REQUIRE_SERVERS(s);
    const std::string name = "4000";
    Web w(s.script + "/nolength", name, "", "");
    ASSERT_TRUE(w.ok);
    // Pre-creates the download folder and puts a valid package there; had the stub run that file,
    // the engine record would show it.
    CreateDirectoryA(SetupFolderOf(w.stub).append("_DL").c_str(), nullptr);
    ASSERT_TRUE(testsupport::WriteWholeFile(w.Downloaded(), PackageWithToken(kToken)));
    StubRun r = w.Run("", [](const Box& b) { b.Press("OK"); });
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.boxes.size(), 1u) << Boxes(r);
    EXPECT_EQ(r.boxes[0].title, "Error");
    EXPECT_NE(r.boxes[0].text.find("Error downloading file"), std::string::npos) << Boxes(r);
    EXPECT_FALSE(w.EngineRan());
    EXPECT_FALSE(Exists(w.Downloaded()));
}

// The process id to match, and the window found; found stays null until a match.
struct MainWindowSearch {
    DWORD pid;
    HWND found;
};

// Matches a visible top-level window of the given process that has a progress bar child; returning
// FALSE stops the enumeration at the first match.
BOOL CALLBACK FindMain(HWND w, LPARAM param) {
    auto& s = *reinterpret_cast<MainWindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == s.pid && IsWindowVisible(w) &&
        FindWindowExA(w, nullptr, "msctls_progress32", nullptr) != nullptr) {
        s.found = w;
        return FALSE;
    }
    return TRUE;
}

// Returns null while the process shows no such window, so the tick keeps calling it until the
// window appears.
HWND MainWindowOf(DWORD pid) {
    MainWindowSearch s{pid, nullptr};
    EnumWindows(FindMain, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

TEST(WebSetup, TheFirstCloseAbortsTheDownloadAndTheSecondClosesTheWindow) {
    REQUIRE_SERVERS(s);
    // 300 pieces of 1024 bytes, one every 50 ms: about 15 s unless aborted.
    const std::string name = "50";
    Web w(s.script + "/slow/307200", name, "", "");
    ASSERT_TRUE(w.ok);
    HWND main = nullptr;
    DWORD shownAt = 0, firstCloseAt = 0, secondCloseAt = 0, boxAt = 0;
    bool aliveAtBox = false, goneAfterSecond = false, boxPressed = false;
    StubRun r = w.Run(
        "",
        [&](const Box& b) {
            // Only the abort box triggers the second close; the window must still exist when the
            // box appears.
            if (b.text.find("Download Aborted") == std::string::npos) return;
            boxAt = GetTickCount();
            aliveAtBox = main && IsWindow(main);
            secondCloseAt = GetTickCount();
            PostMessageA(main, WM_CLOSE, 0, 0);
        },
        {},
        [&](DWORD pid) {
            if (!main) {
                main = MainWindowOf(pid);
                if (main) shownAt = GetTickCount();
            } else if (!firstCloseAt && GetTickCount() - shownAt > 1500) {
                firstCloseAt = GetTickCount();
                PostMessageA(main, WM_CLOSE, 0, 0);
            } else if (secondCloseAt && !goneAfterSecond && !IsWindow(main)) {
                goneAfterSecond = true;
            } else if (secondCloseAt && GetTickCount() - secondCloseAt > 3000) {
                // The box outlived its owner's end: answer it.
                Box b = FindBox(pid);
                if (b.window) {
                    boxPressed = true;
                    b.Press("OK");
                }
            }
        });
    // The process may end before a tick sees the window gone; an end the
    // test did not bring about by answering the box is the second close's.
    if (secondCloseAt && !boxPressed) goneAfterSecond = true;
    ASSERT_NE(main, nullptr) << "the main window was never shown";
    ASSERT_NE(firstCloseAt, 0u);
    ASSERT_EQ(r.boxes.size(), 1u) << Boxes(r);
    EXPECT_EQ(r.boxes[0].title, "Error");
    EXPECT_NE(r.boxes[0].text.find("Download Aborted"), std::string::npos) << Boxes(r);
    // The abort box must follow the first close within 3 s.
    EXPECT_LT(boxAt - firstCloseAt, 3000u);
    EXPECT_TRUE(aliveAtBox) << "the first close destroyed the window";
    EXPECT_TRUE(goneAfterSecond) << "the second close did not destroy the window";
    EXPECT_EQ(r.exitCode, 0);
    // 12000 ms is well under the roughly 15 s a full transfer would take, so the download was cut
    // short.
    EXPECT_LT(r.elapsedMs, 12000u);
    EXPECT_FALSE(w.EngineRan());
    EXPECT_FALSE(Exists(w.Downloaded()));
}

TEST(WebSetup, AnAgentCopyIsWrittenIntoTheSetupFolderAsAnUpdateAgent) {
    REQUIRE_SERVERS(s);
    const std::string name = UniqueName("Agent");
    Published pub(s, name, PackageWithToken(kToken));
    Web w(pub.url, name, "", "--agent-copy --agent-name Agent.exe");
    ASSERT_TRUE(w.ok);
    const std::string copy = SetupFolderOf(w.stub) + "\\Agent.exe";
    std::string seen;
    FILETIME seenTime{};
    // The engine stays open 3000 ms, so the copy is read once while the setup folder still exists,
    // at the first tick after the engine has recorded its command line.
    StubRun r = w.Run("", nullptr, {{"STANDIN_ENGINE_DIALOG_MS", "3000"}}, [&](DWORD) {
        if (!seen.empty() || !ReadRecord(w.record).count("CommandLine")) return;
        seen = testsupport::ReadWholeFile(copy);
        WIN32_FILE_ATTRIBUTE_DATA a{};
        if (GetFileAttributesExA(copy.c_str(), GetFileExInfoStandard, &a))
            seenTime = a.ftLastWriteTime;
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.boxes.empty()) << Boxes(r);
    const std::string stubBytes = testsupport::ReadWholeFile(w.stub);
    ASSERT_FALSE(seen.empty()) << copy;
    EXPECT_EQ(seen, WebAgentCopyImage(stubBytes));
    EXPECT_EQ(seen.size(), stubBytes.size());
    // The copy keeps the stub's size, and the byte five from its end is set to 1.
    EXPECT_EQ(seen[seen.size() - 5], 1);
    WIN32_FILE_ATTRIBUTE_DATA a{};
    ASSERT_TRUE(GetFileAttributesExA(w.stub.c_str(), GetFileExInfoStandard, &a));
    // The copy must carry the same last-write time as the stub.
    EXPECT_EQ(CompareFileTime(&seenTime, &a.ftLastWriteTime), 0);
}

// An image with "MZ", "PE" at 256 and the end pointer at 248 (high) / 252 (low).
std::string Image(size_t size, uint32_t endPointer) {
    // Every byte that is not set below is 'x'; bytes 248..255 are zeroed and endPointer goes
    // little-endian into 252..255, e.g. 20000 = 0x4E20 gives 0x20, 0x4E, 0, 0.
    std::string image(size, 'x');
    image[0] = 'M';
    image[1] = 'Z';
    image[256] = 'P';
    image[257] = 'E';
    for (int i = 0; i < 8; ++i)
        image[248 + i] = 0;
    for (int i = 0; i < 4; ++i)
        image[252 + i] = char((endPointer >> (8 * i)) & 0xFF);
    return image;
}

// Expected sizes: no signature or a bad end pointer keeps the whole image; an end pointer of 15000
// cuts a 20000-byte image to 15000; with 30000 bytes and pointer 20000 all 30000 stay.
TEST(WebAgentCopyImage, DropsOnlyASignatureAndMarksTheAgentByte) {
    struct {
        const char* what;
        size_t size;
        uint32_t endPointer;
        size_t expectedSize;
    } cases[] = {
        {"no signature", 20000, 20000, 20000},
        {"short signature", 20000, 15000, 15000},
        {"10000 bytes after the end are package data", 30000, 20000, 30000},
        {"no end pointer", 5000, 0, 5000},
        {"end pointer beyond the file", 5000, 9000, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = Image(c.size, c.endPointer);
        const std::string copy = WebAgentCopyImage(image);
        ASSERT_EQ(copy.size(), c.expectedSize);
        EXPECT_EQ(copy[copy.size() - 5], 1);
        std::string rest = copy;
        // Apart from the marked byte, the copy must be an exact prefix of the image.
        rest[rest.size() - 5] = image[rest.size() - 5];
        EXPECT_EQ(rest, image.substr(0, c.expectedSize));
    }
    // A five-byte input, too short to hold the headers, is expected back unchanged.
    EXPECT_EQ(WebAgentCopyImage("abcde"), "abcde");
}

} // namespace
