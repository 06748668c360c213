// Carrying out an offered update inside this program: a real update package
// (packed by stubpack.exe) in a source folder, the stand-in product running
// from an installation folder, the stand-in engine installing, and every box
// answered by the test. One row per shutdown method, then the questions,
// the finish and a failing setup run.
#include "core/control/setupline.h"
#include "core/package/token.h"
#include "stub/agent/autoupdate.h"
#include "stub/agent/descriptors.h"
#include "stub/agent/stubau.h"
#include "stub/util/paths.h"
#include "tests/support/wine_test_support.h"
#include "tests/win/agent_check_cycle/agent_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using agenttest::DescriptorFiles;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// The descriptor item name given to the agent config and to DescriptorFiles; the token below is
// packed into Update.exe and is also handed, scrambled, to the agent config in SetUp, so both
// sides use one value.
constexpr char kItem[] = "au_apply.info";
constexpr char kToken[] = "Apply-Token";

// Wraps agenttest::Scrambled with this file's fixed second argument, so every scrambled token here
// is made the same way.
std::string Scrambled(const std::string& plain) {
    return agenttest::Scrambled(plain, 41);
}

// Counts matches, overlapping ones included, because each search starts one byte after the last
// hit: Count("startstart", "start") is 2 and Count("aaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Polls every 100 ms until done() is true or more than ms have passed. done() is checked before
// any time test, so a condition that already holds returns true at once, even with ms 0. The
// unsigned tick difference stays right when GetTickCount wraps.
bool WaitFor(const std::function<bool()>& done, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(100);
    }
    return true;
}

// One box as the hooks saw it. Besides "ask" and "tell", the error hook records kind "error" with
// owner 0 and an empty caption, so an error also makes shown non-empty.
struct Shown {
    std::string kind; // "ask" or "tell"
    int owner;
    std::string text, caption;
};

// The update package is the same for every case: packed once.
class ApplyUpdate : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        source_ = new testsupport::TempDir;
        const std::string pay = source_->file("pay");
        CreateDirectoryA(pay.c_str(), nullptr);
        const std::string dist = testsupport::DistDir();
        CopyFileA((dist + "\\Engine.exe").c_str(), (pay + "\\Engine.exe").c_str(), FALSE);
        WriteWholeFile(pay + "\\readme.txt", "update\r\n");
        // Every path is quoted, since the dist and temp folders may contain blanks.
        const std::string cl = "\"" + dist + "\\stubpack.exe\" build --stub \"" + dist +
                               "\\stub.exe\" --quiet --out \"" + source_->file("Update.exe") +
                               "\" --payload \"" + pay + "\" --token " + kToken;
        packed_ = testsupport::RunAndWait(cl, 120000) == 0;
    }
    static void TearDownTestSuite() {
        delete source_;
        source_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(packed_);
        stubau::ResetState();
        stubau::SetAgentConfig({source_->path(), kItem, Scrambled(kToken)});
        files_ = std::make_unique<DescriptorFiles>(kItem);
        product = app.file("Product.exe");
        ASSERT_TRUE(
            CopyFileA((testsupport::DistDir() + "\\Product.exe").c_str(), product.c_str(), FALSE));
        engineRecord = app.file("engine.txt");
        productRecord = app.file("product.txt");
        SetEnvironmentVariableA("STANDIN_ENGINE_RECORD", engineRecord.c_str());
        SetEnvironmentVariableA("STANDIN_PRODUCT_RECORD", productRecord.c_str());
        // Without these deletions, EngineRan and ProductStarts would also count runs from an
        // earlier case that used the same app folder.
        DeleteFileA(engineRecord.c_str());
        DeleteFileA(productRecord.c_str());
        // Tests check that no Update.exe is left in ExeDir(true), so one left by another case must
        // not count.
        DeleteFileA((ExeDir(true) + "Update.exe").c_str());
        shown.clear();
        onWarning = nullptr;
        answerYes = true;
        answers.clear();
        productProcess = {};

        // The original version is 1, so a successful install shows as VersionOriginal() == 2.
        // TargetDir is the app folder in which the product copy runs.
        DescriptorFiles::Base("OriginalSetup", "VersionOriginal", "1");
        DescriptorFiles::Base("Directories", "TargetDir", app.path());
        // Profile values lose their outer blanks: the parts join as they are.
        DescriptorFiles::Base("AutoUpdate", "s11", "New PROG_NAME:");
        // PROG_NAME is replaced and the parts join as they are: the tests expect s11 plus s13 to
        // read "New Tarnix:download and install?" and s16 plus s17 to read "Tarnix is up to
        // date.Start it again?".
        DescriptorFiles::Base("AutoUpdate", "s12", "download?");
        DescriptorFiles::Base("AutoUpdate", "s14", "Install PROG_NAME?");
        DescriptorFiles::Base("AutoUpdate", "s15", "Please close PROG_NAME.");
        DescriptorFiles::Base("AutoUpdate", "s16", "PROG_NAME is up to date.");
        DescriptorFiles::Base("AutoUpdate", "s17", "Start it again?");
        // The default offer is version 2 from the source folder, closed with WM_CLOSE, restarted,
        // without a finish notice and in the background. Cases change single keys with Offer after
        // SetUp or Fresh.
        Offer("NewSetup", "VersionNew", "2");
        Offer("NewSetup", "ProgramName", "Tarnix");
        Offer("NewSetup", "DownloadURL_UPDATE", source_->path());
        Offer("NewSetup", "NameOfUpdateFile", "Update.exe");
        // The declared size is read from the packed file itself, so it matches whatever stubpack
        // produced.
        Offer("NewSetup", "SizeOfUpdateFile",
              std::to_string(ReadWholeFile(source_->file("Update.exe")).size()));
        Offer("NewSetup", "ShutDownMethod", "Using WM_CLOSE");
        Offer("NewSetup", "RunningProcess", "<InstallDir>Product.exe");
        Offer("NewSetup", "RestartProcess", "1");
        Offer("NewSetup", "InformFinish", "0");
        Offer("NewSetup", "BackgroundUpdate", "1");

        // confirmYesNo answers from the front of answers first and then with answerYes. With
        // answers {true, false} and answerYes false, the first question gets yes and every later
        // one gets no. warningMsg runs onWarning while its box counts as shown, so a test can act
        // at that moment.
        autoupdate::Boxes boxes;
        boxes.confirmYesNo = [this](int owner, const std::string& text, const std::string& cap) {
            shown.push_back({"ask", owner, text, cap});
            if (answers.empty()) return answerYes;
            const bool yes = answers.front();
            answers.erase(answers.begin());
            return yes;
        };
        boxes.warningMsg = [this](int owner, const std::string& text, const std::string& cap) {
            shown.push_back({"tell", owner, text, cap});
            if (onWarning) onWarning();
        };
        autoupdate::SetBoxes(boxes);
        stubau::Boxes errors;
        // Errors are logged, never answered; only their text is kept.
        errors.errorMsg = [this](const std::string& text, const std::string&) {
            shown.push_back({"error", 0, text, ""});
        };
        stubau::SetBoxes(errors);
    }

    void TearDown() override {
        autoupdate::SetBoxes({});
        stubau::SetBoxes({});
        stubau::ResetState();
        // The product of this case, and a restarted one, end here.
        WaitFor(
            [] {
                HWND w = FindWindowA("StandinProduct", nullptr);
                if (w) PostMessageA(w, WM_DESTROY, 0, 0);
                return w == nullptr;
            },
            5000);
        // Only a product started by StartProduct has a handle here. It gets up to 5 s to exit
        // before the handle is closed.
        if (productProcess.hProcess) {
            WaitForSingleObject(productProcess.hProcess, 5000);
            CloseHandle(productProcess.hProcess);
            productProcess = {};
        }
        // STANDIN_ENGINE_KEEP_ATOM is set by one test only, but it is cleared for every case so it
        // cannot reach the next one.
        SetEnvironmentVariableA("STANDIN_ENGINE_RECORD", nullptr);
        SetEnvironmentVariableA("STANDIN_ENGINE_KEEP_ATOM", nullptr);
        SetEnvironmentVariableA("STANDIN_PRODUCT_RECORD", nullptr);
        files_.reset();
        DeleteFileA((ExeDir(true) + "Update.exe").c_str());
    }

    // A new case within a test.
    void Fresh() {
        // TearDown and then SetUp, so a second part of a test or a loop round starts like a new
        // test. The app folder is kept, because it belongs to the fixture object.
        TearDown();
        SetUp();
    }

    // Writes one key into the update descriptor, while DescriptorFiles::Base writes into the base
    // one.
    static void Offer(const char* section, const char* key, const std::string& value) {
        DescriptorFiles::Update(section, key, value);
    }

    void StartProduct(bool ignoreClose) {
        // The variable is set only around CreateProcessA. The child copies the environment when it
        // is created, so only this product sees it.
        SetEnvironmentVariableA("STANDIN_PRODUCT_IGNORE_CLOSE", ignoreClose ? "1" : nullptr);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        // The command line is held in a writable string because CreateProcessA may modify it. The
        // product runs with the app folder as its current directory.
        std::string cl = "\"" + product + "\"";
        ASSERT_TRUE(CreateProcessA(nullptr, &cl[0], nullptr, nullptr, FALSE, 0, nullptr,
                                   app.path().c_str(), &si, &productProcess));
        SetEnvironmentVariableA("STANDIN_PRODUCT_IGNORE_CLOSE", nullptr);
        // The thread handle is not needed. The process handle is kept for ProductEnded and
        // TearDown.
        CloseHandle(productProcess.hThread);
        // The test waits for the product's window, so a shutdown method has something to find when
        // PerformAutoUpdate starts.
        WaitForInputIdle(productProcess.hProcess, 5000);
        ASSERT_TRUE(
            WaitFor([] { return FindWindowA("StandinProduct", nullptr) != nullptr; }, 5000));
    }

    bool ProductEnded() const {
        // A zero timeout only samples the current state: true only if the product has already
        // exited.
        return WaitForSingleObject(productProcess.hProcess, 0) == WAIT_OBJECT_0;
    }
    // Starts recorded by the product stand-in, the first one included.
    size_t ProductStarts() const { return Count(ReadWholeFile(productRecord), "start"); }
    bool EngineRan() const { return !ReadWholeFile(engineRecord).empty(); }
    // Lists each recorded box as kind/owner/caption: text, for failure messages.
    std::string Texts() const {
        std::string all;
        for (const Shown& s : shown)
            all += s.kind + "/" + std::to_string(s.owner) + "/" + s.caption + ": " + s.text + "\n";
        return all;
    }

    // Shared by all cases: the source folder holding the packed Update.exe, and whether packing
    // succeeded.
    static testsupport::TempDir* source_;
    static bool packed_;
    std::unique_ptr<DescriptorFiles> files_;
    // Lives as long as the fixture, so within one test Fresh reuses the folder; SetUp copies the
    // product over the old copy.
    testsupport::TempDir app;
    std::string product, engineRecord, productRecord;
    // Zeroed until StartProduct fills it; TearDown and Fresh zero it again.
    PROCESS_INFORMATION productProcess = {};
    std::vector<Shown> shown;
    std::function<void()> onWarning;
    bool answerYes = true;
    // Elements are erased from the front as they are used.
    std::vector<bool> answers; // taken first, then answerYes
};

testsupport::TempDir* ApplyUpdate::source_ = nullptr;
bool ApplyUpdate::packed_ = false;

// For each method the product is started and the update performed. The run must take at least
// minMs, the engine must have run and the version must now be 2. The product must end and be
// restarted as the case says, no box may appear and no Update.exe may be left.
TEST_F(ApplyUpdate, EachShutDownMethod) {
    struct Case {
        const char* method;
        bool ignoresClose;
        bool ends;      // the product is gone after the update
        bool restarted; // and started again
        DWORD minMs;    // the shutdown waits at least this long
    };
    const Case cases[] = {
        {"Using WM_CLOSE", false, true, true, 0},
        {"Using WM_QUIT", false, true, true, 0},
        {"Using Terminate Process", false, true, true, 0},
        {"Don't Shut Down", false, false, false, 0},
        // Not a method: nothing is done, but the wait is still made.
        {"using wm_close", false, false, false, 900},
        // Ignored: about a second later the installation goes on regardless.
        {"Using WM_CLOSE", true, false, false, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.ignoresClose ? " (ignored)" : ""));
        Fresh();
        Offer("NewSetup", "ShutDownMethod", c.method);
        StartProduct(c.ignoresClose);
        // Timing starts just before the call, so minMs measures only PerformAutoUpdate.
        const DWORD start = GetTickCount();
        EXPECT_TRUE(PerformAutoUpdate());
        EXPECT_GE(GetTickCount() - start, c.minMs);
        EXPECT_TRUE(EngineRan());
        EXPECT_EQ(agent::original::VersionOriginal(), 2);
        EXPECT_EQ(ProductEnded(), c.ends);
        // The test's own start counts too: a restart makes 2 starts, otherwise 1.
        const size_t starts = c.restarted ? 2u : 1u;
        EXPECT_TRUE(WaitFor([&] { return ProductStarts() >= starts; }, 5000));
        // The test first waits until the expected count is reached, then waits 300 ms more, so a
        // late extra start would still break the exact check.
        Sleep(300);
        EXPECT_EQ(ProductStarts(), starts) << ReadWholeFile(productRecord);
        EXPECT_TRUE(shown.empty()) << Texts();
        EXPECT_EQ(GetFileAttributesA((ExeDir(true) + "Update.exe").c_str()),
                  INVALID_FILE_ATTRIBUTES);
    }
}

// The warning is shown again while the product runs. On the second box the hook closes the product
// and waits for it, so exactly two boxes are expected, and the restart then brings the starts to
// 2.
TEST_F(ApplyUpdate, AMessageBoxIsRepeatedUntilTheProductIsClosed) {
    Offer("NewSetup", "ShutDownMethod", "Issue a Message Box");
    StartProduct(false);
    int told = 0;
    // The process is awaited inside the hook, so the product has already ended when the box
    // returns.
    onWarning = [&] {
        // The user closes the product only after the second request.
        if (++told == 2) {
            PostMessageA(FindWindowA("StandinProduct", nullptr), WM_CLOSE, 0, 0);
            WaitForSingleObject(productProcess.hProcess, 5000);
        }
    };
    EXPECT_TRUE(PerformAutoUpdate());
    ASSERT_EQ(shown.size(), 2u) << Texts();
    for (const Shown& s : shown) {
        EXPECT_EQ(s.kind, "tell");
        EXPECT_EQ(s.owner, 0);
        EXPECT_EQ(s.caption, "Attention");
        // The program's file name, not ProgramName.
        EXPECT_EQ(s.text, "Please close Product.exe.");
    }
    EXPECT_TRUE(WaitFor([&] { return ProductStarts() == 2; }, 5000));

    // Already closed: no box, straight on to the installation.
    Fresh();
    // No StartProduct this time, so no process of the product exists.
    Offer("NewSetup", "ShutDownMethod", "Issue a Message Box");
    EXPECT_TRUE(PerformAutoUpdate());
    EXPECT_TRUE(shown.empty()) << Texts();
    EXPECT_TRUE(EngineRan());
    // Nothing was running, so nothing is restarted.
    EXPECT_EQ(ProductStarts(), 0u);
}

TEST_F(ApplyUpdate, QuestionsBeforeDownloadAndInstallation) {
    Offer("NewSetup", "RequestConfirmationBeforeDownload", "1");
    Offer("NewSetup", "RequestConfirmationBeforeInstall", "1");
    DescriptorFiles::Base("AutoUpdate", "s13", "download and install?");

    // answers is empty, so the first question, the one before download, gets no.
    answerYes = false;
    EXPECT_FALSE(PerformAutoUpdate());
    ASSERT_EQ(shown.size(), 1u) << Texts();
    EXPECT_EQ(shown[0].kind, "ask");
    EXPECT_EQ(shown[0].owner, 0);
    EXPECT_EQ(shown[0].caption, "Confirm");
    EXPECT_EQ(shown[0].text, "New Tarnix:download and install?");
    EXPECT_FALSE(EngineRan());
    // After a no to the first question, no Update.exe appears in ExeDir(true).
    EXPECT_EQ(GetFileAttributesA((ExeDir(true) + "Update.exe").c_str()), INVALID_FILE_ATTRIBUTES);

    // Yes to the offer, no to the installation: downloaded, nothing installed.
    shown.clear();
    // Yes to the download question, no to the install question.
    answers = {true, false};
    EXPECT_FALSE(PerformAutoUpdate());
    ASSERT_EQ(shown.size(), 2u) << Texts();
    EXPECT_EQ(shown[1].text, "Install Tarnix?");
    EXPECT_FALSE(EngineRan());
    // The engine did not run, so the version stays at its base value of 1.
    EXPECT_EQ(agent::original::VersionOriginal(), 1);

    // The force flags turn both questions into notices.
    shown.clear();
    // There is no Fresh here, so both request flags and answerYes false remain. PerformAutoUpdate
    // still succeeds, because the notices ask nothing. Owner 2 and the caption Attention mark them
    // as notices.
    Offer("NewSetup", "RequestConfirmationBeforeDownloadForce", "1");
    Offer("NewSetup", "RequestConfirmationBeforeInstallForce", "1");
    DescriptorFiles::Base("AutoUpdate", "s19", "it will be installed.");
    DescriptorFiles::Base("AutoUpdate", "s20", "Installing PROG_NAME now.");
    EXPECT_TRUE(PerformAutoUpdate());
    ASSERT_EQ(shown.size(), 2u) << Texts();
    EXPECT_EQ(shown[0].kind + "/" + std::to_string(shown[0].owner) + "/" + shown[0].text,
              "tell/2/New Tarnix:it will be installed.");
    EXPECT_EQ(shown[1].kind + "/" + std::to_string(shown[1].owner) + "/" + shown[1].text,
              "tell/2/Installing Tarnix now.");
    EXPECT_EQ(shown[0].caption, "Attention");
}

TEST_F(ApplyUpdate, AForceFlagWithoutItsQuestionShowsNothing) {
    // The request flags stay unset, so the force flags alone lead to no box.
    Offer("NewSetup", "RequestConfirmationBeforeDownloadForce", "1");
    Offer("NewSetup", "RequestConfirmationBeforeInstallForce", "1");
    EXPECT_TRUE(PerformAutoUpdate());
    EXPECT_TRUE(shown.empty()) << Texts();
    EXPECT_TRUE(EngineRan());
}

TEST_F(ApplyUpdate, AUserRequestedCheckSkipsTheQuestionsAndAlwaysTellsTheFinish) {
    Offer("NewSetup", "RequestConfirmationBeforeDownload", "1");
    Offer("NewSetup", "RequestConfirmationBeforeInstall", "1");
    StartProduct(false);
    // Set after SetUp's ResetState, so it holds for this call.
    stubau::State().CheckMode = 1;
    answerYes = false; // not to run the product again
    EXPECT_TRUE(PerformAutoUpdate());
    ASSERT_EQ(shown.size(), 1u) << Texts();
    EXPECT_EQ(shown[0].kind, "ask");
    // The finish box has owner 1, and the two configured questions are not asked.
    EXPECT_EQ(shown[0].owner, 1);
    EXPECT_EQ(shown[0].caption, "Confirm");
    EXPECT_EQ(shown[0].text, "Tarnix is up to date.Start it again?");
    EXPECT_TRUE(ProductEnded());
    // The test waits a second so that a restart, had there been one, would show up as a second
    // start.
    Sleep(1000);
    EXPECT_EQ(ProductStarts(), 1u);

    // Nothing to restart: the finish is told, not asked.
    Fresh();
    stubau::State().CheckMode = 1;
    EXPECT_TRUE(PerformAutoUpdate());
    ASSERT_EQ(shown.size(), 1u) << Texts();
    EXPECT_EQ(shown[0].kind + "/" + std::to_string(shown[0].owner) + "/" + shown[0].text,
              "tell/1/Tarnix is up to date.");
}

// ShowWindow=0 is expected for a background run and 5 otherwise, the SW_HIDE and SW_SHOW values.
// The engine line must also name the update descriptor path as a quoted /OriginalInfoFile.
TEST_F(ApplyUpdate, TheSetupRunsInTheForegroundUnlessInTheBackground) {
    for (const char* background : {"1", "0"}) {
        SCOPED_TRACE(background);
        Fresh();
        Offer("NewSetup", "BackgroundUpdate", background);
        EXPECT_TRUE(PerformAutoUpdate());
        const std::string record = ReadWholeFile(engineRecord);
        EXPECT_NE(record.find(std::string("ShowWindow=") + (background[0] == '1' ? "0" : "5")),
                  std::string::npos)
            << record;
        EXPECT_NE(record.find("/OriginalInfoFile=\"" + agent::UpdateDescriptorPath() + "\""),
                  std::string::npos)
            << record;
    }
}

TEST_F(ApplyUpdate, AFailedSetupRunKeepsTheVersionAndStillRestartsTheProduct) {
    Offer("NewSetup", "InformFinish", "1");
    SetEnvironmentVariableA("STANDIN_ENGINE_KEEP_ATOM", "1");
    StartProduct(false);
    EXPECT_FALSE(PerformAutoUpdate());
    EXPECT_TRUE(EngineRan());
    EXPECT_EQ(agent::original::VersionOriginal(), 1);
    EXPECT_EQ(GetFileAttributesA((ExeDir(true) + "Update.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    // InformFinish is 1, yet no box is expected after the failed run.
    EXPECT_TRUE(shown.empty()) << "no finish after a failure: " << Texts();
    EXPECT_TRUE(ProductEnded());
    EXPECT_TRUE(WaitFor([&] { return ProductStarts() == 2; }, 5000))
        << ReadWholeFile(productRecord);

    // An atom left by an earlier run on a thread of the same id does not
    // make the next good run look failed.
    Fresh();
    // The atom name is built from the setupline prefix and this thread's token. Adding it twice
    // raises its reference count to 2. GlobalFindAtomA returning 0 afterwards shows the good run
    // removed every reference.
    const std::string atom =
        std::string(setupline::kAtomPrefix) + setupline::ThreadTokenFor(GetCurrentThreadId());
    GlobalAddAtomA(atom.c_str());
    GlobalAddAtomA(atom.c_str());
    EXPECT_TRUE(PerformAutoUpdate());
    EXPECT_EQ(agent::original::VersionOriginal(), 2);
    EXPECT_EQ(GlobalFindAtomA(atom.c_str()), 0);
}

} // namespace
