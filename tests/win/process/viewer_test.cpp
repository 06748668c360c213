// ProcessViewer under each listing method: a copy of this program runs the
// InReportedVersion tests with the Windows version Wine reports to it
// (tasklist on 8 and later, PSAPI on 7 and XP, ToolHelp on 98), against a
// window child started from a folder and file name with spaces.
#include "stub/agent/processviewer.h"

#include "core/util/ksub.h"
#include "stub/util/process.h"
#include "tests/support/wine_test_support.h"
#include "tests/win/process/probes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// The parent names the reported Windows version, or "planted", in this variable for a program
// copy; where it is unset, the tests that depend on it skip.
const char kExpectVar[] = "PROCESS_VIEWER_EXPECT";

// ASCII letters with their case swapped.
std::string ReverseCase(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return s;
}

// An unset variable and an empty one both come back as "".
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

// Built fresh on each call, so the copy-in and the restore in SystemTasklistStandin use the same
// path.
std::string SystemTasklist() {
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\tasklist.exe";
}

// The stand-in tasklist in the system folder, where the viewer runs it from,
// for one test; the system's own comes back afterwards.
class SystemTasklistStandin {
  public:
    // The system's file is copied to the backup first, then overwritten; saved_ records whether
    // the backup worked, and only then does the destructor copy it back.
    explicit SystemTasklistStandin(const std::string& backupFolder)
        : backup_(backupFolder + "\\system-tasklist.exe") {
        const std::string standin = testsupport::DistDir() + "\\tasklist-standin\\tasklist.exe";
        saved_ = CopyFileA(SystemTasklist().c_str(), backup_.c_str(), FALSE) != FALSE;
        placed_ = CopyFileA(standin.c_str(), SystemTasklist().c_str(), FALSE) != FALSE;
    }
    // Runs before the members are destroyed, so the tasklist.exe override is still in force while
    // the backup is copied back over the system's file.
    ~SystemTasklistStandin() {
        if (saved_) CopyFileA(backup_.c_str(), SystemTasklist().c_str(), FALSE);
    }
    // The caller stops when this is false, since the copy would otherwise query Wine's own
    // tasklist, which prints nothing.
    bool placed() const { return placed_; }

  private:
    std::string backup_;
    bool saved_ = false;
    bool placed_ = false;
    // Wine runs its own program for a system folder name otherwise.
    testsupport::WineDllOverrides takeTheFile_{{"tasklist.exe"}, "native"};
};

// One Wine version name and the listing method the viewer must pick when that version is reported.
struct Version {
    const char* wine;
    ProcessListing listing;
};
// SetUp looks the reported name up here; a name not in this table leaves the listing at Psapi.
const Version kVersions[] = {
    {"win8", ProcessListing::Tasklist},
    {"win7", ProcessListing::Psapi},
    {"winxp", ProcessListing::Psapi},
    {"win98", ProcessListing::Toolhelp},
};

// Each version gets its own copy name, with this process's pid, because SetWineAppVersion sets the
// reported version by program file name.
TEST(ProcessViewer, EveryListingMethodInAProgramCopy) {
    for (const Version& v : kVersions) {
        testsupport::TempDir dir;
        const std::string name =
            std::string("pv_") + v.wine + "_" + std::to_string(GetCurrentProcessId()) + ".exe";
        const std::string exe = dir.file(name);
        ASSERT_TRUE(CopyFileA(procprobes::SelfPath().c_str(), exe.c_str(), FALSE));
        // The viewer runs the system folder's tasklist only (Wine's prints
        // nothing): the stand-in takes its place for the copy's run.
        SystemTasklistStandin standin(dir.path());
        ASSERT_TRUE(standin.placed());
        ASSERT_TRUE(testsupport::SetWineAppVersion(name, v.wine));
        // The copy inherits this variable, so only there do the InReportedVersion tests run; it is
        // cleared right after, so tests later in this process skip them.
        SetEnvironmentVariableA(kExpectVar, v.wine);
        // The whole copy run gets up to 300000 ms; exit code 0 means every selected test in it
        // passed.
        const long code =
            testsupport::RunAndWait("\"" + exe + "\" --gtest_filter=InReportedVersion.*", 300000);
        SetEnvironmentVariableA(kExpectVar, nullptr);
        // An empty version removes the per-program setting each pass, so no reported version is
        // left behind for that name.
        testsupport::SetWineAppVersion(name, "");
        EXPECT_EQ(code, 0) << v.wine;
    }
}

class InReportedVersion : public ::testing::Test {
  protected:
    // Besides reading the version, SetUp makes a fresh "Child Folder" and a child name such as "pv
    // child 1234.exe", so both the folder and the file name contain spaces.
    void SetUp() override {
        wine_ = Env(kExpectVar);
        if (wine_.empty()) GTEST_SKIP() << "runs in a copy with a reported Windows version";
        for (const Version& v : kVersions)
            if (wine_ == v.wine) listing_ = v.listing;
        folder_ = dir_.file("Child Folder");
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        name_ = "pv child " + std::to_string(GetCurrentProcessId()) + ".exe";
        path_ = folder_ + "\\" + name_;
    }
    // The snapshot lists full paths on 9x; Wine's lists file names only.
    bool SnapshotHasPaths(DWORD pid) const {
        // A pid missing from the snapshot counts as having no paths.
        for (const SnapshotProcess& p : ProcessSnapshot())
            if (p.processId == pid) return p.exeFile.find('\\') != std::string::npos;
        return false;
    }
    // What the operations are given: the path, unless the method cannot see paths.
    std::string Target(DWORD pid) const {
        // Only ToolHelp falls back to the bare file name, and only when its snapshot lacks paths;
        // every other method is given the full path.
        return listing_ == ProcessListing::Toolhelp && !SnapshotHasPaths(pid) ? name_ : path_;
    }
    // Numbered so that each child in a test has its own log file and window title; the title also
    // carries this copy's pid.
    std::string Log(int n) const { return dir_.file("child" + std::to_string(n) + ".log"); }
    std::string Title(int n) const {
        return "PV child " + std::to_string(GetCurrentProcessId()) + " " + std::to_string(n);
    }

    testsupport::TempDir dir_;
    std::string wine_, folder_, name_, path_;
    // Psapi unless SetUp finds the reported version in kVersions.
    ProcessListing listing_ = ProcessListing::Psapi;
};

TEST_F(InReportedVersion, FindsTheChildByPathShortPathAndName) {
    // The viewer must pick the same method that kVersions gives for the reported version.
    EXPECT_EQ(CurrentProcessListing(), listing_);
    procprobes::WindowChild child(path_, Title(1), Log(1));
    ASSERT_TRUE(child.started());
    const DWORD pid = child.pid();
    const std::string shortPath = ShortPathOf(path_);
    ASSERT_NE(shortPath, "");
    // The short path must differ from the long one, which the spaces in both names should bring
    // about; otherwise the short-path case tests nothing new.
    ASSERT_NE(shortPath, path_);

    // Decided once for this child; under ToolHelp it chooses between pid and 0 in the cases below.
    const bool paths = SnapshotHasPaths(pid);
    struct Case {
        const char* what;
        std::string target;
        bool fullPathOnly;
        DWORD tasklist, psapi, toolhelp;
    } cases[] = {
        {"full path", path_, false, pid, pid, paths ? pid : 0},
        {"full path, other case", "  " + ReverseCase(path_) + " ", false, pid, pid,
         paths ? pid : 0},
        {"full path only", path_, true, pid, pid, paths ? pid : 0},
        // Tasklist compares file names, and the short one is another name.
        {"short path", shortPath, false, 0, pid, paths ? pid : 0},
        {"file name", name_, false, pid, pid, pid},
        // Wine's snapshot text is the file name, so it is the "full" text too.
        {"file name with full paths only", name_, true, pid, 0, paths ? 0 : pid},
        {"same name elsewhere", "C:\\elsewhere\\" + name_, false, pid, 0, 0},
        {"missing program", folder_ + "\\missing.exe", false, 0, 0, 0},
    };
    // Targets with swapped case and surrounding spaces must still be found, so lookups trim the
    // text and ignore case.
    for (const Case& c : cases) {
        // Picks the column for the method in use: under Tasklist the short path gives 0, while
        // Psapi finds pid.
        const DWORD expected = listing_ == ProcessListing::Tasklist ? c.tasklist
                               : listing_ == ProcessListing::Psapi  ? c.psapi
                                                                    : c.toolhelp;
        EXPECT_EQ(FindProcessId(c.target, c.fullPathOnly), expected) << c.what;
    }

    // The target is given in quotes and must still be found.
    EXPECT_TRUE(IsProcessRunning("\"" + Target(pid) + "\""));
    EXPECT_FALSE(IsProcessRunning(folder_ + "\\missing.exe"));
    // ProcessNameList(false) maps file names to pids, read back with SUB::GetValue; the list keyed
    // by full path (true) is only checked under winxp.
    EXPECT_EQ(SUB::GetValue(ProcessNameList(false), name_), std::to_string(pid));
    if (wine_ == "winxp") {
        EXPECT_EQ(SUB::GetValue(ProcessNameList(true), path_), std::to_string(pid));
    }

    // The window found must be the very window WindowChild reports, and a missing program gives
    // null.
    EXPECT_EQ(FindProcessMainWindow(Target(pid), false), child.window());
    EXPECT_EQ(FindProcessMainWindow(folder_ + "\\missing.exe", false), nullptr);
}

TEST_F(InReportedVersion, MessagesWaitsClosesQuitsAndTerminates) {
    {
        procprobes::WindowChild child(path_, Title(2), Log(2));
        ASSERT_TRUE(child.started());
        const std::string target = Target(child.pid());
        // The child logs the message as its offset from WM_USER followed by wParam and lParam,
        // hence "msg 7 3 4".
        EXPECT_TRUE(PostProcessMessage(target, false, WM_USER + 7, 3, 4));
        EXPECT_TRUE(procprobes::WaitForText(Log(2), "msg 7 3 4", 10000));
        EXPECT_FALSE(PostProcessMessage(folder_ + "\\missing.exe", false, WM_USER + 7, 3, 4));

        DWORD start = GetTickCount();
        // The child keeps running, so WaitProcessEnd must use its full 600 ms; for a missing
        // program it must return at once.
        WaitProcessEnd(target, 600);
        EXPECT_GE(GetTickCount() - start, 550u) << "returned while the child still runs";
        start = GetTickCount();
        WaitProcessEnd(folder_ + "\\missing.exe", 0);
        EXPECT_LT(GetTickCount() - start, 1000u);

        // CloseProcessWindow must wait until the child is gone, at most 15000 ms; the child then
        // exits with code 7.
        CloseProcessWindow(target, false, 15000);
        DWORD code = 0;
        // Gone from the process list a moment before its handle is signalled
        // under Wine: a short grace, far below the 15 s it may wait.
        EXPECT_TRUE(child.Ended(1000, &code)) << "CloseProcessWindow returned before the end";
        EXPECT_EQ(code, 7u);
        EXPECT_NE(testsupport::ReadWholeFile(Log(2)).find("close 15 255"), std::string::npos);
        EXPECT_FALSE(IsProcessRunning(target));
    }
    {
        procprobes::WindowChild child(path_, Title(3), Log(3));
        ASSERT_TRUE(child.started());
        QuitProcessWindow(Target(child.pid()), false);
        DWORD code = 0;
        EXPECT_TRUE(child.Ended(10000, &code));
        EXPECT_EQ(code, 15u); // WM_QUIT's wParam ends the loop
    }
    {
        procprobes::WindowChild child(path_, Title(4), Log(4));
        ASSERT_TRUE(child.started());
        // Matching by full path only is used except under ToolHelp, where Target may be just a
        // file name.
        const bool fullPathOnly = listing_ != ProcessListing::Toolhelp;
        EXPECT_TRUE(TerminateProcessByPath(Target(child.pid()), fullPathOnly));
        DWORD code = 99;
        EXPECT_TRUE(child.Ended(10000, &code));
        EXPECT_EQ(code, 0u);
        // The child has ended, so a second call finds nothing to end and gives false.
        EXPECT_FALSE(TerminateProcessByPath(Target(child.pid()), fullPathOnly));
    }
    {
        // The child closes its own window after 800 ms; WaitWhileWindowExists, which finds the
        // window by class and title, must block until then, and 400 leaves room for time already
        // spent starting.
        procprobes::WindowChild child(path_, Title(5), Log(5), "/CloseAfter=800");
        ASSERT_TRUE(child.started());
        const DWORD start = GetTickCount();
        WaitWhileWindowExists("ProcProbeWindow", Title(5));
        EXPECT_GE(GetTickCount() - start, 400u);
        EXPECT_EQ(FindWindowA("ProcProbeWindow", Title(5).c_str()), nullptr);
        EXPECT_TRUE(child.Ended(10000));
    }
}

TEST_F(InReportedVersion, TasklistFirstLineWinsAndIsCalledWithCsv) {
    if (listing_ != ProcessListing::Tasklist) GTEST_SKIP() << "Windows 8 and later only";
    const std::string file = dir_.file("tasklist.txt");
    const std::string log = dir_.file("tasklist.log");
    // An empty line, a header and the same image twice: the first data line's pid, 111, must win,
    // and the header's "Image Name" must never count as a process.
    ASSERT_TRUE(testsupport::WriteWholeFile(
        file, "\r\n\"Image Name\",\"PID\",\"Session Name\",\"Session#\",\"Mem Usage\"\r\n"
              "\"twice.exe\",\"111\",\"Console\",\"1\",\"1,000 K\"\r\n"
              "\"twice.exe\",\"222\",\"Console\",\"1\",\"2,000 K\"\r\n"));
    SetEnvironmentVariableA("TASKLIST_STANDIN_FILE", file.c_str());
    SetEnvironmentVariableA("TASKLIST_STANDIN_LOG", log.c_str());
    // A full-path lookup with fullPathOnly still matches through the file name alone, ignoring
    // case and folder, since tasklist lists names only.
    EXPECT_EQ(FindProcessId("D:\\any\\TWICE.EXE", true), 111u);
    EXPECT_EQ(FindProcessId("Image Name", false), 0u);
    SetEnvironmentVariableA("TASKLIST_STANDIN_FILE", nullptr);
    SetEnvironmentVariableA("TASKLIST_STANDIN_LOG", nullptr);
    // The log must show tasklist.exe called with /FO csv, the format the file above is in.
    EXPECT_NE(testsupport::ReadWholeFile(log).find("tasklist.exe /FO csv"), std::string::npos);
}

// A tasklist.exe beside the program or in the current folder is anybody's:
// the elevated agent never runs it.
TEST(ProcessViewer, ATasklistBesideTheProgramOrInTheCurrentFolderIsNotRun) {
    testsupport::TempDir dir;
    const std::string name = "pv_planted_" + std::to_string(GetCurrentProcessId()) + ".exe";
    const std::string exe = dir.file(name);
    ASSERT_TRUE(CopyFileA(procprobes::SelfPath().c_str(), exe.c_str(), FALSE));
    const std::string standin = testsupport::DistDir() + "\\tasklist-standin\\tasklist.exe";
    ASSERT_TRUE(CopyFileA(standin.c_str(), dir.file("tasklist.exe").c_str(), FALSE)) << standin;
    const std::string log = dir.file("planted.log");
    ASSERT_TRUE(
        testsupport::WriteWholeFile(dir.file("tasklist.txt"), "\"planted.exe\",\"4242\"\r\n"));
    SetEnvironmentVariableA("TASKLIST_STANDIN_FILE", dir.file("tasklist.txt").c_str());
    SetEnvironmentVariableA("TASKLIST_STANDIN_LOG", log.c_str());
    // With win8 reported, the copy's viewer uses tasklist, while a tasklist.exe sits beside the
    // copy and the variables point it at a file listing planted.exe.
    ASSERT_TRUE(testsupport::SetWineAppVersion(name, "win8"));
    SetEnvironmentVariableA(kExpectVar, "planted");
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    // The current folder becomes dir for the copy's run, so a lookup by current folder would find
    // the copied tasklist.exe; it is restored right after.
    SetCurrentDirectoryA(dir.path().c_str());
    const long code =
        testsupport::RunAndWait("\"" + exe + "\" --gtest_filter=PlantedTasklist.*", 60000);
    SetCurrentDirectoryA(cwd);
    SetEnvironmentVariableA(kExpectVar, nullptr);
    SetEnvironmentVariableA("TASKLIST_STANDIN_FILE", nullptr);
    SetEnvironmentVariableA("TASKLIST_STANDIN_LOG", nullptr);
    testsupport::SetWineAppVersion(name, "");
    EXPECT_EQ(code, 0);
    // The system folder's tasklist is not the copied program here, so any text in the log comes
    // from the one in dir.
    EXPECT_EQ(testsupport::ReadWholeFile(log), "") << "the planted tasklist ran";
}

TEST(PlantedTasklist, IsNotAsked) {
    if (Env(kExpectVar) != "planted") GTEST_SKIP() << "runs in a copy beside a planted tasklist";
    // The listing in dir is never read, so pid 4242 does not come back and the lookup gives 0.
    EXPECT_EQ(FindProcessId("C:\\any\\planted.exe", true), 0u);
}

TEST(ProcessWindows, ListsInStepAndStopsAtTheWanted) {
    testsupport::TempDir dir;
    const std::string name = "pw child " + std::to_string(GetCurrentProcessId()) + ".exe";
    const std::string title = "PW child " + std::to_string(GetCurrentProcessId());
    procprobes::WindowChild child(dir.file(name), title, dir.file("child.log"));
    ASSERT_TRUE(child.started());

    // ProcessList(true, false) maps file names to pids; the values of ProcessList(false, true)
    // include the child's window handle as a decimal number.
    EXPECT_EQ(SUB::GetValue(ProcessList(true, false), name), std::to_string(child.pid()));
    const std::string handles = SUB::Values(ProcessList(false, true));
    EXPECT_TRUE(SUB::Contains(handles, std::to_string(reinterpret_cast<uintptr_t>(child.window())),
                              false, false));
    const std::string names = ProcessList(false, false);
    // The plain name list holds each name once.
    EXPECT_EQ(names, SUB::Unique(names));
    EXPECT_TRUE(SUB::Contains(names, name, true, true));

    TProcessData all;
    // "*" with -1 lists every window; the parallel lists must all have the same count, so that one
    // index i addresses one window in each.
    EnumProcessWindows(true, "*", -1, all);
    const int n = SUB::Count(all.fileNames);
    for (const std::string* l : {&all.processIds, &all.classNames, &all.windowHandles,
                                 &all.threadIds, &all.titles, &all.visibleFlags})
        EXPECT_EQ(SUB::Count(*l), n);
    const int i = SUB::IndexOf(all.titles, title, false);
    ASSERT_GE(i, 0);
    EXPECT_EQ(SUB::Get(all.fileNames, i), name);
    EXPECT_EQ(SUB::Get(all.classNames, i), "ProcProbeWindow");
    EXPECT_EQ(SUB::Get(all.visibleFlags, i), "1");
    EXPECT_EQ(SUB::Get(all.processIds, i), std::to_string(child.pid()));
    EXPECT_GE(n, 2); // the child has two windows, both listed

    for (bool byId : {false, true}) {
        TProcessData search;
        // The search is by name, or by pid with "*" as the name; either way SUB::Get(..., -1) must
        // give the child's name, and fileNames must hold no repeats.
        EnumProcessWindows(false, byId ? "*" : name, byId ? child.pid() : -1, search);
        EXPECT_EQ(SUB::Get(search.fileNames, -1), name) << byId;
        EXPECT_EQ(search.fileNames, SUB::Unique(search.fileNames)) << byId;
    }
}

} // namespace
