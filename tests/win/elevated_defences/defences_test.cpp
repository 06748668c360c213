// The elevated stub against what a user's process (or a file beside the
// stub) can prepare: planted DLLs, a prepared setup folder, and the access
// list of the folder a run makes. Each with the real stub.exe.
#include "tests/win/setup/setup_driver.h"

#include "tests/support/wine_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace setuptest;

struct PackedSetup {
    testsupport::TempDir dir;
    std::string exe, record;
    bool ok = false;
    PackedSetup(const std::string& packArgs) {
        MakePayload(dir.file("pay"));
        CreateDirectoryA(dir.file("downloads").c_str(), nullptr);
        exe = dir.file("downloads") + "\\Setup.exe";
        record = dir.file("record.txt");
        ok = Pack(dir.file("pay"), exe, packArgs);
        GiveOwnTime(exe);
    }
};

// Places the planted DLL under name beside the stub and in the folder the
// stub is started from.
bool Plant(const std::string& folder, const std::string& cwd, const char* name) {
    const std::string planted = testsupport::DistDir() + "\\planted\\planted.dll";
    return CopyFileA(planted.c_str(), (folder + "\\" + name).c_str(), FALSE) &&
           CopyFileA(planted.c_str(), (cwd + "\\" + name).c_str(), FALSE);
}

constexpr char kControlVar[] = "PLANTED_CONTROL";

TEST(PlantedDlls, NeitherBesideTheStubNorInItsCurrentFolderAreLoaded) {
    PackedSetup s("");
    ASSERT_TRUE(s.ok);
    const std::string downloads = s.dir.file("downloads");
    const std::string cwd = s.dir.file("cwd");
    const std::string markers = s.dir.file("markers");
    CreateDirectoryA(cwd.c_str(), nullptr);
    CreateDirectoryA(markers.c_str(), nullptr);
    // The version library is not among them: Wine's own user32 imports it, so
    // under Wine it is taken from beside any program before its first
    // instruction (Windows' user32 does not import it). That the stub itself
    // does not import it is checked on the shipped file's import table; it
    // binds it at run time from the system folder.
    const char* names[] = {"riched32.dll", "wininet.dll"};
    for (const char* name : names)
        ASSERT_TRUE(Plant(downloads, cwd, name)) << name;
    // Wine would take its own copies, not the files the search finds.
    const testsupport::WineDllOverrides prefer({"riched32", "wininet"}, "native,builtin");

    // The attack works on a program that loads them by bare name: a copy of
    // this test program in the same folder takes every planted file.
    const std::string control = downloads + "\\Control.exe";
    ASSERT_TRUE(CopyFileA(testsupport::OwnPath().c_str(), control.c_str(), FALSE));
    SetEnvironmentVariableA("PLANTED_MARKER_DIR", markers.c_str());
    SetEnvironmentVariableA(kControlVar, "1");
    testsupport::RunAndWait("\"" + control + "\" --gtest_filter=PlantedControl.*", 60000);
    SetEnvironmentVariableA(kControlVar, nullptr);
    SetEnvironmentVariableA("PLANTED_MARKER_DIR", nullptr);
    for (const char* name : names) {
        const std::string marker = markers + "\\" + name + ".loaded";
        ASSERT_TRUE(Exists(marker)) << name << ": the planted file is not what a bare load takes";
        DeleteFileA(marker.c_str());
    }

    // A web stub whose source does not answer loads the Internet library and
    // then shows its error in a box (which loads the rich-edit library).
    const std::string web = downloads + "\\WebSetup.exe";
    ASSERT_TRUE(Pack("", web,
                     "--web-download --download-source \"http://127.0.0.1:9\" "
                     "--download-file none.exe --download-token T"));
    GiveOwnTime(web);
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(cwd.c_str());
    const Env env = {{"PLANTED_MARKER_DIR", markers}, {"STANDIN_ENGINE_RECORD", s.record}};
    const BoxAnswer close = [](const Box& b) { PostMessageA(b.window, WM_CLOSE, 0, 0); };
    StubRun webRun = RunStub("\"" + web + "\"", env, close);
    SetCurrentDirectoryA(previous);
    EXPECT_FALSE(webRun.boxes.empty()) << "the error box never came";

    for (const char* name : names)
        EXPECT_FALSE(Exists(markers + "\\" + name + ".loaded")) << name << " was loaded";
}

// Runs in the copy above: loads both libraries the way an unprotected
// program would.
TEST(PlantedControl, LoadsByBareName) {
    char value[8] = {};
    if (GetEnvironmentVariableA(kControlVar, value, sizeof value) == 0)
        GTEST_SKIP() << "runs in a copy beside planted DLLs";
    EXPECT_NE(LoadLibraryA("riched32.dll"), nullptr);
    EXPECT_NE(LoadLibraryA("wininet.dll"), nullptr);
}

TEST(SetupFolder, APreparedFolderThatCannotBeEmptiedIsNotUsed) {
    PackedSetup s("");
    ASSERT_TRUE(s.ok);
    const std::string folder = SetupFolderOf(s.exe);
    // A user's process made the folder first and holds a program of the
    // engine's name open, so that it cannot be deleted (it can still run).
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string planted = folder + "\\Engine.exe";
    ASSERT_TRUE(
        CopyFileA((testsupport::DistDir() + "\\Engine.exe").c_str(), planted.c_str(), FALSE));
    HANDLE hold = CreateFileA(planted.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);

    StubRun r = RunStub("\"" + s.exe + "\"", {{"STANDIN_ENGINE_RECORD", s.record}}, nullptr);
    CloseHandle(hold);
    DeleteFileA(planted.c_str());
    RemoveDirectoryA(folder.c_str());

    EXPECT_EQ(r.exitCode, 0);
    const Record rec = ReadRecord(s.record);
    ASSERT_FALSE(rec.empty()) << "the package's engine did not run";
    const std::string line = rec.count("CommandLine") ? rec.at("CommandLine") : "";
    EXPECT_EQ(line.find(folder + "\\Engine.exe "), std::string::npos) << "the planted one ran";
    EXPECT_EQ(line.find(folder + "_1\\Engine.exe "), 0u) << line;
    EXPECT_FALSE(Exists(folder + "_1"));
}

// Reads the folder's access list while the engine runs from it: nobody but
// the system and the administrators may write there. (Wine keeps no access
// lists: it shows one made from the folder's mode, where only "Everyone"
// survives of the other entries.)
TEST(SetupFolder, TheRunsFolderLetsNoOtherUserIn) {
    PackedSetup s("");
    ASSERT_TRUE(s.ok);
    const std::string folder = SetupFolderOf(s.exe);
    bool read = false;
    bool othersAllowed = true;
    RunStub("\"" + s.exe + "\"",
            {{"STANDIN_ENGINE_RECORD", s.record}, {"STANDIN_ENGINE_DIALOG_MS", "3000"}}, nullptr,
            60000, [&](DWORD) {
                if (read || !Exists(folder + "\\Engine.exe")) return;
                PACL dacl = nullptr;
                PSECURITY_DESCRIPTOR sd = nullptr;
                if (GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                          nullptr, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
                    return;
                read = true;
                othersAllowed = false;
                PSID everyone = nullptr, users = nullptr;
                ConvertStringSidToSidA("S-1-1-0", &everyone);
                ConvertStringSidToSidA("S-1-5-32-545", &users);
                for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
                    ACCESS_ALLOWED_ACE* ace = nullptr;
                    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) ||
                        ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
                        continue;
                    PSID sid = &ace->SidStart;
                    if ((everyone && EqualSid(sid, everyone)) || (users && EqualSid(sid, users)))
                        othersAllowed = true;
                }
                LocalFree(everyone);
                LocalFree(users);
                LocalFree(sd);
            });
    EXPECT_TRUE(read) << "the folder was never seen";
    EXPECT_FALSE(othersAllowed);
}

} // namespace
