/*
 * Drives the agent's check cycle with a local folder as its update source. Each test installs
 * recorded seams, so questions get answerYes, boxes are logged, and the update and inform steps
 * are only counted. Each test also starts from a base descriptor at version 4 with an hourly
 * interval, and an offer of version 5 in the source folder. Ticks go through
 * stubau::AgentTimerTick, and ResetState clears their process-wide state in both SetUp and
 * TearDown. GetOkToPerformAU gives the verdict level, and DownloadFileAU fetches single files. The
 * test-mode registry key is deleted before and after each test, so a left-over test mode cannot
 * redirect fetches.
 */
#include "tests/win/agent_check_cycle/agent_files.h"
#include "tests/win/agent_check_cycle/recorded_seams.h"

#include "core/agent/check_rules.h"
#include "core/package/token.h"
#include "core/util/dates.h"
#include "stub/agent/stubau.h"
#include "stub/util/paths.h"
#include "tests/support/wine_test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using agenttest::DescriptorFiles;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

constexpr char kItem[] = "wt_agent.setup.info";
constexpr char kRegKey[] = "Software\\Kolvane\\Tarnix\\AutoUpdate";

// Each call starts the filler generator from seed 17, so Scrambled with the same plain text is fed
// the same filler sequence each time.
std::string Scrambled(const std::string& plain) {
    return agenttest::Scrambled(plain, 17);
}

// Creates the agent's per-user key if needed and writes the three values as strings. The size
// written counts the terminating zero. A failed create ends the test through ASSERT_EQ.
void SetTestModeRegistry(const std::string& mode, const std::string& date, const std::string& url) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRegKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    for (auto [name, value] : {std::pair<const char*, const std::string*>{"TestMode", &mode},
                               {"TestModeDate", &date},
                               {"TestModeURL", &url}})
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                       static_cast<DWORD>(value->size() + 1));
    RegCloseKey(key);
}

void ClearTestModeRegistry() {
    RegDeleteKeyA(HKEY_CURRENT_USER, kRegKey);
}

// An agent whose update source is a local folder, with every box answered by
// the test and the hand-overs counted.
class Agent : public ::testing::Test, protected agenttest::RecordedSeams {
  protected:
    // Agent state and registry are cleared before the config, token and seams go in, so nothing
    // from an earlier test survives. WriteOffer then places an offer of version 5, stamp 2 and
    // size 1000.
    void SetUp() override {
        ClearTestModeRegistry();
        stubau::ResetState();
        token = Scrambled("s3cr3t");
        stubau::SetAgentConfig({source.path(), kItem, token});
        agent::SetDescriptorItem(kItem);
        files = std::make_unique<DescriptorFiles>(kItem);
        InstallSeams();
        // Base: version 4, an hour between checks, never checked.
        DescriptorFiles::Base("OriginalSetup", "VersionOriginal", "4");
        DescriptorFiles::Base("OriginalSetup", "ProbeSecondsInterval", "3600");
        DescriptorFiles::Base("OriginalSetup", "Stamp", "1");
        WriteOffer(5, 2, "", 1000);
    }
    // Seams go first, then the state. The update and notice files a test may have downloaded
    // beside the executable are deleted before the descriptor files.
    void TearDown() override {
        RemoveSeams();
        stubau::SetTickSource(nullptr);
        stubau::ResetState();
        ClearTestModeRegistry();
        DeleteFileA((ExeDir(true) + "wt_update.exe").c_str());
        DeleteFileA((ExeDir(true) + "wt_notice.txt").c_str());
        files.reset();
    }

    // The update descriptor on offer in the source folder, with its setup file.
    void WriteOffer(int version, int stamp, const std::string& valid, int size,
                    const std::string& folder = "") {
        const std::string dir = folder.empty() ? source.path() : folder;
        // The offer names sub\wt_update.exe while the file lies directly in dir. The fetch uses
        // only the name part, as the a\wt_notice.txt download below also shows.
        std::string text =
            "[NewSetup]\r\nVersionNew=" + std::to_string(version) +
            "\r\nStamp=" + std::to_string(stamp) + "\r\nValidVersions=" + valid +
            "\r\nDownloadURL_UPDATE=" + dir +
            "\r\nNameOfUpdateFile=sub\\wt_update.exe\r\nSizeOfUpdateFile=" + std::to_string(size) +
            "\r\n";
        ASSERT_TRUE(WriteWholeFile(dir + "\\" + kItem, text));
        ASSERT_TRUE(WriteWholeFile(dir + "\\wt_update.exe", std::string(1000, 'u')));
    }

    // The descriptor as fetched into the agent's folder.
    std::string Fetched() { return ReadWholeFile(agent::UpdateDescriptorPath()); }

    // Asks for the verdict with the flag set to true. The call returns true only at level 6, and
    // its text always matches LevelText for the level.
    int Ladder() {
        int32_t level = -1;
        std::string text;
        bool ok = stubau::GetOkToPerformAU(true, level, text);
        EXPECT_EQ(ok, level == 6);
        EXPECT_EQ(text, agent::LevelText(level));
        return level;
    }

    testsupport::TempDir source;
    std::unique_ptr<DescriptorFiles> files;
    std::string token;
};

// The first three ticks only count. The fourth runs the check, which takes the offer without a
// question, counts one update, and stores stamp 2 and a re-ask time.
TEST_F(Agent, FirstCheckAtTheFourthTick) {
    for (int tick = 1; tick <= 3; ++tick) {
        stubau::AgentTimerTick();
        EXPECT_EQ(agent::original::ProbeSecondsLast(), 0) << tick;
    }
    stubau::AgentTimerTick();
    EXPECT_GT(agent::original::ProbeSecondsLast(), 0);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(agent::original::Stamp(), 2);
    EXPECT_GT(agent::original::ReAskSecondsLast(), 0);
    EXPECT_TRUE(questions.empty());
    // The next tick is inside the hour: no check.
    stubau::AgentTimerTick();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(stubau::State().AgentState, 0);
}

// Setting TimerCount to 0 lets the next tick check at once. With interval 0, one check runs and
// probing is switched off, so even a cleared stamp and last-probe time bring no second check. With
// -1, plain ticks never check; a forced tick does, and it clears ForceCheck.
TEST_F(Agent, IntervalZeroChecksOnceAndMinusOneOnlyWhenForced) {
    DescriptorFiles::Base("OriginalSetup", "ProbeSecondsInterval", "0");
    stubau::State().TimerCount = 0;
    stubau::AgentTimerTick();
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(stubau::State().ProbeEnabled);
    DescriptorFiles::Base("OriginalSetup", "Stamp", "0");
    DescriptorFiles::Base("OriginalSetup", "ProbeSecondsLast", "0");
    stubau::AgentTimerTick();
    EXPECT_EQ(updates, 1);

    stubau::ResetState();
    stubau::State().TimerCount = 0;
    DescriptorFiles::Base("OriginalSetup", "ProbeSecondsInterval", "-1");
    stubau::AgentTimerTick();
    stubau::AgentTimerTick();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(agent::original::ProbeSecondsLast(), 0);
    stubau::State().ForceCheck = true;
    stubau::AgentTimerTick();
    EXPECT_EQ(updates, 2);
    EXPECT_FALSE(stubau::State().ForceCheck);
}

// Levels as this test shows them: 6 go ahead, 5 a size off by 100 bytes or more, 4 a ValidVersions
// list the check rejects, 3 an offer not newer, 2 an unchanged stamp, 1 no installed version, 0 a
// failed fetch.
TEST_F(Agent, LadderOverTheFiles) {
    // The offer is copied in by hand, so the ladder is judged without a download.
    ASSERT_TRUE(WriteWholeFile(agent::UpdateDescriptorPath(), ReadWholeFile(source.file(kItem))));
    EXPECT_EQ(Ladder(), 6);
    // Unchanged stamp: too early, unless a re-ask is due or a user asked.
    DescriptorFiles::Base("OriginalSetup", "Stamp", "2");
    // The base stamp now equals the offer's. Level 2 then holds until ReAskSecondsLast lies more
    // than ReAskSecondsInterval in the past: 30 of 60 seconds is too early, and 61 is due.
    EXPECT_EQ(Ladder(), 2);
    DescriptorFiles::Base("OriginalSetup", "ReAskSecondsInterval", "60");
    DescriptorFiles::Base("OriginalSetup", "ReAskSecondsLast",
                          std::to_string(agent::NowSeconds() - 30));
    EXPECT_EQ(Ladder(), 2);
    DescriptorFiles::Base("OriginalSetup", "ReAskSecondsLast",
                          std::to_string(agent::NowSeconds() - 61));
    EXPECT_EQ(Ladder(), 6);
    DescriptorFiles::Base("OriginalSetup", "ReAskSecondsInterval", "0");
    // With re-ask off, CheckMode 1 also gets past the stamp rule.
    stubau::State().CheckMode = 1;
    EXPECT_EQ(Ladder(), 6);
    stubau::State().CheckMode = 0;
    DescriptorFiles::Base("OriginalSetup", "Stamp", "1");

    struct Case {
        const char* valid;
        int size;
        int level;
    } cases[] = {{"3,4,5", 1000, 6}, {"3, 4", 1000, 4}, {"", 1099, 6},
                 {"", 901, 6},       {"", 1100, 5},     {"", 900, 5}};
    for (const Case& c : cases) {
        DescriptorFiles::Update("NewSetup", "ValidVersions", c.valid);
        DescriptorFiles::Update("NewSetup", "SizeOfUpdateFile", std::to_string(c.size));
        EXPECT_EQ(Ladder(), c.level) << c.valid << " " << c.size;
    }
    // Offering 4 to an installed 4 gives 3. With no installed version recorded, level 1 is reached
    // before that rule.
    DescriptorFiles::Update("NewSetup", "VersionNew", "4");
    EXPECT_EQ(Ladder(), 3);
    DescriptorFiles::Base("OriginalSetup", "VersionOriginal", "0");
    EXPECT_EQ(Ladder(), 1);
    int32_t level = -1;
    std::string text;
    // Called with false instead of true, the verdict is level 0 with the download error text.
    EXPECT_FALSE(stubau::GetOkToPerformAU(false, level, text));
    EXPECT_EQ(level, 0);
    EXPECT_EQ(text, "Error downloading .INFO file");
}

// An HTML page in place of the descriptor fails the download, yet it is still written locally as
// received. A tick then counts the check as made without an update.
TEST_F(Agent, AnHtmlPageIsAFailedFetchAndIsWrittenAsReceived) {
    const std::string page = "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD></HTML>";
    ASSERT_TRUE(WriteWholeFile(source.file(kItem), page));
    std::string error;
    EXPECT_FALSE(stubau::DownloadFileAU(source.path(), agent::UpdateDescriptorPath(), 1, error));
    EXPECT_NE(error, "");
    EXPECT_EQ(Fetched(), page);

    stubau::State().TimerCount = 0;
    stubau::AgentTimerTick();
    EXPECT_EQ(updates, 0);
    EXPECT_GT(agent::original::ProbeSecondsLast(), 0);

    // A missing descriptor leaves an empty file.
    DeleteFileA(source.file(kItem).c_str());
    EXPECT_FALSE(stubau::DownloadFileAU(source.path(), agent::UpdateDescriptorPath(), 1, error));
    EXPECT_EQ(GetFileAttributesA(agent::UpdateDescriptorPath().c_str()) != INVALID_FILE_ATTRIBUTES,
              true);
    EXPECT_EQ(Fetched(), "");
}

// Test mode applies only when the registry date is today; yesterday's date is refused.
TEST_F(Agent, TestModeIsForTodayTakesEverythingFromItsFolder) {
    testsupport::TempDir testFolder;
    WriteOffer(9, 5, "", 1000, testFolder.path());
    // The real source is unreachable: nothing may go there.
    stubau::SetAgentConfig({"http://127.0.0.1:9/none", kItem, token});
    SetTestModeRegistry("1", DateText(NowSerial() - 1), testFolder.path());
    EXPECT_FALSE(stubau::CheckTestMode(true));
    SetTestModeRegistry("1", DateText(NowSerial()), testFolder.path());
    // Read again only when 30 seconds have passed since the previous call.
    uint32_t ticks = 100000;
    // With the tick source pinned, the 30-second rule is exact. At +30000 the cached 1 still
    // holds, and at +30001 the new 0 is read. An argument of true reads the registry at once.
    stubau::SetTickSource([&] { return ticks; });
    EXPECT_TRUE(stubau::CheckTestMode(true));
    SetTestModeRegistry("0", DateText(NowSerial()), testFolder.path());
    ticks += 30000;
    EXPECT_TRUE(stubau::CheckTestMode(false));
    ticks += 30001;
    EXPECT_FALSE(stubau::CheckTestMode(false));
    SetTestModeRegistry("1", DateText(NowSerial()), testFolder.path());
    ticks += 1000;
    EXPECT_FALSE(stubau::CheckTestMode(false));
    EXPECT_TRUE(stubau::CheckTestMode(true));
    EXPECT_EQ(stubau::State().TestModeURL, testFolder.path());

    // 5-second interval.
    DescriptorFiles::Base("OriginalSetup", "ProbeSecondsLast",
                          std::to_string(agent::NowSeconds() - 2));
    // In test mode the interval is 5 seconds whatever the descriptor says: 2 seconds after the
    // last probe the status is 0, and after 6 it is 1.
    EXPECT_EQ(stubau::ShotTimeStatus(), 0);
    DescriptorFiles::Base("OriginalSetup", "ProbeSecondsLast",
                          std::to_string(agent::NowSeconds() - 6));
    EXPECT_EQ(stubau::ShotTimeStatus(), 1);

    stubau::State().ForceCheck = true;
    stubau::State().TimerCount = 0;
    // The forced check takes the version 9 offer from the test folder, although the configured
    // source is unreachable.
    stubau::AgentTimerTick();
    EXPECT_EQ(agent::info::VersionNew(), 9);
    EXPECT_EQ(updates, 1);

    // A file missing from the test folder: nothing downloaded, no error text.
    std::string error = "x";
    // In test mode a missing file fails quietly, with no error text and no box.
    EXPECT_FALSE(stubau::DownloadFileAU("ignored", "wt_notice.txt", 3, error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(GetFileAttributesA((ExeDir(true) + "wt_notice.txt").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

TEST_F(Agent, ATickDuringAnOpenQuestionDoesNothing) {
    // A tick arriving while the confirm-before-check question is open does not count: TimerCount
    // is 1 both inside and after. The override is reset before the first ASSERT, so a failure
    // cannot leave it set.
    agent::SetOverride(agent::kConfirmBeforeCheck, 1);
    stubau::State().TimerCount = 0;
    int32_t countInside = 0;
    onQuestion = [&] {
        stubau::AgentTimerTick();
        countInside = stubau::State().TimerCount;
    };
    answerYes = false;
    stubau::AgentTimerTick();
    agent::SetOverride(agent::kConfirmBeforeCheck, 255);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(countInside, 1);
    EXPECT_EQ(stubau::State().TimerCount, 1);
    // Declined: no check.
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(agent::original::ProbeSecondsLast(), 0);
    EXPECT_EQ(captions[0], "Confirm");
}

TEST_F(Agent, UserRequestedCheckAsksFirstAndReportsAfterwards) {
    // The question is built from s22, s23 and s24, with PROG_NAME replaced by ProgramName. With no
    // newer version, s21 arrives as a warning from owner 1, and only its start is compared.
    DescriptorFiles::Base("AutoUpdate", "s22", "Check PROG_NAME");
    DescriptorFiles::Base("AutoUpdate", "s23", " online");
    DescriptorFiles::Base("AutoUpdate", "s24", "?");
    DescriptorFiles::Base("AutoUpdate", "s21", "Nothing new.");
    DescriptorFiles::Base("OriginalSetup", "ProgramName", "Tool");
    WriteOffer(4, 2, "", 1000); // not higher: nothing to install
    stubau::State().CheckMode = 2;
    stubau::AgentTimerTick();
    ASSERT_EQ(questions.size(), 1u);
    // The source is a local path: s23 is left out.
    EXPECT_EQ(questions[0], "Check Tool?");
    EXPECT_EQ(stubau::State().CheckMode, 0);
    EXPECT_EQ(stubau::State().TimerCount, 1);
    EXPECT_EQ(updates, 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].substr(0, 14), "1:Nothing new.");
}

TEST_F(Agent, DownloadsOfUpdateAndNoticeFilesCheckTheToken) {
    DescriptorFiles::Update("NewSetup", "RequestConfirmationBeforeDownload", "1");
    const std::string target = ExeDir(true) + "wt_notice.txt";
    ASSERT_TRUE(WriteWholeFile(source.file("wt_notice.txt"), "x|" + token + "|||Hello"));
    std::string error;
    EXPECT_TRUE(stubau::DownloadFileAU(source.path(), "a\\wt_notice.txt", 3, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(ReadWholeFile(target), "x|" + token + "|||Hello");

    ASSERT_TRUE(WriteWholeFile(source.file("wt_notice.txt"), "x|" + Scrambled("other") + "|||Hi"));
    EXPECT_FALSE(stubau::DownloadFileAU(source.path(), "wt_notice.txt", 3, error));
    EXPECT_EQ(error, "Bad Secret Token!");
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Bad Secret Token!");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "0:" + source.path() + "\\wt_notice.txt<P><P>File not Found!");

    // An update file that is no package of ours.
    errors.clear();
    warnings.clear();
    // An update file without the token fails the same way and leaves nothing beside the
    // executable.
    EXPECT_FALSE(stubau::DownloadFileAU(source.path(), "wt_update.exe", 2, error));
    EXPECT_EQ(error, "Bad Secret Token!");
    EXPECT_EQ(GetFileAttributesA((ExeDir(true) + "wt_update.exe").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(errors.size(), 1u);

    // A file that is not there at all: the not-found warning, no token message.
    errors.clear();
    warnings.clear();
    // An absent file still fails, but without a token error box.
    EXPECT_FALSE(stubau::DownloadFileAU(source.path(), "absent.exe", 2, error));
    EXPECT_TRUE(errors.empty());
}

} // namespace
