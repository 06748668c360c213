// The setup path of the real stub.exe: extraction, the engine's command line,
// its exit code, the space question, damaged packages and the waits.
#include "tests/win/setup/setup_driver.h"

#include "tests/support/wine_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using namespace setuptest;

struct Package {
    testsupport::TempDir dir;
    std::string exe;
    std::string record;
    Package(const std::string& packArgs, const std::string& name = "Setup.exe") {
        MakePayload(dir.file("pay"));
        exe = dir.file(name);
        record = dir.file("record.txt");
        ok = Pack(dir.file("pay"), exe, packArgs);
        GiveOwnTime(exe);
    }
    // The record path always comes first and the extras follow in order, so
    // EngineEnv({{"STANDIN_ENGINE_EXIT_CODE", "3010"}}) gives two entries: the record path, then
    // the exit code.
    Env EngineEnv(const Env& more = {}) const {
        Env env = {{"STANDIN_ENGINE_RECORD", record}};
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }
    // Stays false unless Pack succeeded, and every test asserts it before starting the stub.
    bool ok = false;
};

// Renders the dialogs a run saw as one string for failure messages; a Confirm box with Yes and No
// buttons becomes "[Confirm: <text> | Yes No]".
std::string Boxes(const StubRun& r) {
    std::string out;
    for (const auto& b : r.boxes) {
        out += "[" + b.title + ": " + b.text + " |";
        for (const auto& k : b.buttons)
            out += " " + k.first;
        out += "]";
    }
    return out;
}

TEST(SetupRun, PassesTheExitCodeOnBuildsTheCommandLineAndLeavesNothingBehind) {
    // The packed run arguments (/e1) must follow the stub's own arguments (/own) in the engine's
    // command line.
    Package s("--run-args /e1");
    ASSERT_TRUE(s.ok);
    const std::string folder = SetupFolderOf(s.exe);
    StubRun r = RunStub("\"" + s.exe + "\" /own",
                        s.EngineEnv({{"STANDIN_ENGINE_EXIT_CODE", "3010"}}), nullptr);
    EXPECT_EQ(r.exitCode, 3010);
    EXPECT_TRUE(r.boxes.empty()) << Boxes(r);
    Record rec = ReadRecord(s.record);
    ASSERT_FALSE(rec.empty());
    // The token differs per run, so it is read back from the record, checked for its leading
    // underscore and then used to build the expected command line.
    const std::string token = rec["ThreadToken"];
    ASSERT_GT(token.size(), 1u);
    EXPECT_EQ(token[0], '_');
    EXPECT_EQ(rec["CommandLine"],
              folder + "\\Engine.exe /own /e1 /TH_ID=" + token + " /OriginExe=\"" + s.exe + "\"");
    EXPECT_EQ(rec["AtomFound"], "TRUE");
    EXPECT_EQ(rec["ShowWindow"], std::to_string(SW_SHOW));
    // Checked as soon as RunStub returns, so the stub must remove its folder before it exits.
    EXPECT_FALSE(Exists(folder)) << folder;
}

TEST(SetupRun, HiddenOperationAsksNothingAndStartsTheEngineHidden) {
    struct {
        const char* what;
        const char* packArgs;
        const char* args;
    } cases[] = {
        {"/hide", "--space-message", " /hide"},
        {"item 4", "--space-message --hidden", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Package s(c.packArgs);
        ASSERT_TRUE(s.ok);
        // The handler presses No. If the space question did appear, the engine would not start,
        // and both the empty-boxes check and the ShowWindow check would fail.
        StubRun r = RunStub("\"" + s.exe + "\"" + c.args, s.EngineEnv(),
                            [](const Box& b) { b.Press("No"); });
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.boxes.empty()) << Boxes(r);
        EXPECT_EQ(ReadRecord(s.record)["ShowWindow"], std::to_string(SW_HIDE));
    }
}

TEST(SetupRun, SpaceQuestionYesGoesOnNoStartsNothing) {
    for (const char* answer : {"Yes", "No"}) {
        SCOPED_TRACE(answer);
        Package s("--space-message");
        ASSERT_TRUE(s.ok);
        // Copied into a std::string so the lambda captures it by value and the comparisons below
        // compare strings, not pointers.
        const std::string a = answer;
        StubRun r = RunStub("\"" + s.exe + "\"", s.EngineEnv({{"STANDIN_ENGINE_EXIT_CODE", "7"}}),
                            [a](const Box& b) { b.Press(a); });
        ASSERT_EQ(r.boxes.size(), 1u) << Boxes(r);
        const Box& box = r.boxes[0];
        EXPECT_EQ(box.title, "Confirm");
        EXPECT_NE(box.text.find("Tarnix will extract files to your Temp Drive (C:)"),
                  std::string::npos)
            << box.text;
        EXPECT_NE(box.text.find("Continue with Setup?"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(" MB"), std::string::npos) << box.text;
        // Yes lets the engine run and its exit code 7 pass through; No ends the stub with 0 and
        // leaves the record empty.
        if (a == "Yes") {
            EXPECT_EQ(r.exitCode, 7);
            EXPECT_FALSE(ReadRecord(s.record).empty());
        } else {
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_TRUE(ReadRecord(s.record).empty());
        }
        // The folder is removed on both answers, including No, where nothing was started.
        EXPECT_FALSE(Exists(SetupFolderOf(s.exe)));
    }
}

// A package of at most 51200 bytes carries a check value; a changed byte
// fails it. The stub reads it as a relaunched copy reads its part file.
TEST(SetupRun, DamagedSmallPackageShowsBadCrcAndStartsNothing) {
    // A 1024-byte image with only the MZ and PE signatures set serves as the stub, which keeps the
    // built package small.
    testsupport::TempDir dir;
    std::string image(1024, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[256] = 'P';
    image[257] = 'E';
    ASSERT_TRUE(testsupport::WriteWholeFile(dir.file("tiny.exe"), image));
    CreateDirectoryA(dir.file("pay").c_str(), nullptr);
    testsupport::WriteWholeFile(dir.file("pay") + "\\Engine.exe", std::string(3000, 'e'));
    const std::string small = dir.file("small.pkg");
    // Level 0 stores the payload unpacked, so the engine's run of 'e' bytes appears verbatim in
    // the package and can be found and changed.
    ASSERT_EQ(testsupport::RunAndWait("\"" + testsupport::DistDir() +
                                      "\\stubpack.exe\" build --quiet --stub \"" +
                                      dir.file("tiny.exe") + "\" --payload \"" + dir.file("pay") +
                                      "\" --level 0 --out \"" + small + "\""),
              0);
    std::string bytes = testsupport::ReadWholeFile(small);
    // The package must stay within the 51200-byte limit, or it would not carry the check value
    // this test relies on.
    ASSERT_LE(bytes.size(), 51200u);
    const size_t at = bytes.find("eeee");
    ASSERT_NE(at, std::string::npos);
    // Changing one stored byte after packing leaves every size intact and breaks only the check
    // value.
    bytes[at] = 'x';
    ASSERT_TRUE(testsupport::WriteWholeFile(small, bytes));

    // An ordinary package does the reading, and its record path doubles as the proof that no
    // engine started.
    Package s("");
    ASSERT_TRUE(s.ok);
    StubRun r = RunStub("\"" + s.exe + "\" /SpanDiskFName1=\"" + small + "\"", s.EngineEnv(),
                        [](const Box& b) { b.Press("OK"); });
    // A setup that could not run is not reported as a success.
    EXPECT_EQ(r.exitCode, ERROR_INSTALL_FAILURE);
    ASSERT_EQ(r.boxes.size(), 1u) << Boxes(r);
    EXPECT_EQ(r.boxes[0].title, "Error");
    EXPECT_NE(r.boxes[0].text.find("Bad CRC!"), std::string::npos) << Boxes(r);
    EXPECT_TRUE(ReadRecord(s.record).empty());
}

// --no-run packs without a run entry. The stub exits 0 without showing a dialog, starting the
// engine or leaving a folder.
TEST(SetupRun, WithoutARunEntryNothingStartsAndNothingIsAsked) {
    Package s("--no-run");
    ASSERT_TRUE(s.ok);
    StubRun r = RunStub("\"" + s.exe + "\"", s.EngineEnv(), nullptr);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.boxes.empty()) << Boxes(r);
    EXPECT_TRUE(ReadRecord(s.record).empty());
    EXPECT_FALSE(Exists(SetupFolderOf(s.exe)));
}

TEST(SetupRun, AnEngineThatKeepsTheAtomMakesTheRunReportFalse) {
    // One capture spans both cases. Each case remembers the text length before its run and
    // searches only what was printed after it.
    ConsoleCapture console;
    struct {
        const char* keep;
        const char* line;
    } cases[] = {{"1", "atom taken=FALSE"}, {"0", "atom taken=TRUE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        Package s("");
        ASSERT_TRUE(s.ok);
        const size_t before = console.Text().size();
        StubRun r = RunStub(
            "\"" + s.exe + "\"",
            s.EngineEnv({{"STANDIN_ENGINE_KEEP_ATOM", c.keep}, {"STANDIN_ENGINE_EXIT_CODE", "5"}}),
            nullptr);
        EXPECT_EQ(r.exitCode, 5);
        const std::string text = console.Text().substr(before);
        // The line is prefixed with the stub's process id, so output from another run cannot
        // match.
        EXPECT_NE(text.find(std::to_string(r.pid) + " ==== SetupRun: " + c.line), std::string::npos)
            << text;
        // The stub deletes what the engine left.
        const std::string token = ReadRecord(s.record)["ThreadToken"];
        EXPECT_EQ(GlobalFindAtomA(("XkbkNbhocoKinoVsefgVjKqwcbj" + token).c_str()), 0);
    }
}

TEST(SetupRun, ADialogWindowOfTheRunKeepsTheStubWaiting) {
    Package s("");
    ASSERT_TRUE(s.ok);
    DWORD lastSeen = 0;
    std::string dialogClass;
    StubRun r = RunStub("\"" + s.exe + "\"", s.EngineEnv({{"STANDIN_ENGINE_LINGER_MS", "4000"}}),
                        nullptr, 60000, [&](DWORD) {
                            const Record rec = ReadRecord(s.record);
                            auto t = rec.find("ThreadToken");
                            if (t == rec.end()) return;
                            dialogClass = ".SDialog_Class_Name." + t->second;
                            if (FindWindowA(dialogClass.c_str(), nullptr))
                                lastSeen = GetTickCount();
                        });
    // Taken right after the stub returned. The window being seen, gone now and last seen no later
    // than this shows the stub outlasted it.
    const DWORD ended = GetTickCount();
    EXPECT_EQ(r.exitCode, 0);
    // The engine started its 4000 ms linger, which is the window lifetime the stub must wait out.
    EXPECT_EQ(ReadRecord(s.record)["LingerStarted"], "TRUE");
    // The engine had exited when its record was complete; its window stayed.
    ASSERT_NE(lastSeen, 0u) << "no lingering dialog window seen";
    EXPECT_FALSE(FindWindowA(dialogClass.c_str(), nullptr));
    EXPECT_LE(lastSeen, ended);
}

TEST(SetupRun, ASecondStartOfTheSameFileEndsAtOnceACopyElsewhereRuns) {
    Package s("");
    ASSERT_TRUE(s.ok);
    testsupport::TempDir other;
    const std::string copy = other.file("Setup.exe");
    ASSERT_TRUE(CopyFileA(s.exe.c_str(), copy.c_str(), FALSE));
    // A different time of day: the copy gets a setup folder of its own.
    GiveOwnTime(copy);

    bool secondRan = false;
    StubRun second, third;
    const std::string record2 = s.dir.file("record2.txt");
    const std::string record3 = other.file("record3.txt");
    // The first engine keeps a dialog up for 6000 ms. The second and third runs start from inside
    // this run's tick while the dialog is up.
    StubRun first = RunStub(
        "\"" + s.exe + "\"", s.EngineEnv({{"STANDIN_ENGINE_DIALOG_MS", "6000"}}), nullptr, 60000,
        [&](DWORD) {
            // A window whose class name is the stub's path marks the first run as under way.
            // secondRan makes the nested runs start only once.
            if (secondRan || !FindWindowA(s.exe.c_str(), nullptr)) return;
            secondRan = true;
            second =
                RunStub("\"" + s.exe + "\"", {{"STANDIN_ENGINE_RECORD", record2}}, nullptr, 20000);
            third = RunStub("\"" + copy + "\"", {{"STANDIN_ENGINE_RECORD", record3}}, nullptr);
        });
    ASSERT_TRUE(secondRan);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(second.exitCode, 0);
    // Under 4000 ms means the second start ended at once instead of waiting out the first engine's
    // 6000 ms dialog.
    EXPECT_LT(second.elapsedMs, 4000u);
    EXPECT_TRUE(ReadRecord(record2).empty());
    EXPECT_EQ(third.exitCode, 0);
    // The copy ran its own engine and reports its own path as the origin.
    EXPECT_EQ(ReadRecord(record3)["OriginExe"], copy);
    EXPECT_EQ(ReadRecord(s.record)["DialogMs"], "6000");
}

} // namespace
