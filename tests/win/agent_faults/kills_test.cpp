// The agent's copy ended by TerminateProcess during the update download,
// during the setup run and right after it, then started again: the next check
// removes what the download left, offers the same update again and installs
// it; VersionOriginal never names a version that was not installed, and no
// setup folder is left behind.
#include "tests/win/agent_faults/running_copy.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

namespace {

using namespace agentfaults;

enum class KillAt { Download, SetupRun, AfterSetupRun };

std::set<std::string> SetupFolders() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = temp;
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    const std::vector<std::string> names = FilesStartingWith(folder, "SETUP_");
    return std::set<std::string>(names.begin(), names.end());
}

std::string Listed(const std::set<std::string>& names) {
    return Joined(std::vector<std::string>(names.begin(), names.end()));
}

TEST(Kills, AKilledUpdateIsOfferedAgainAndLeavesNothingBehind) {
    REQUIRE_SERVERS(s);
    const struct {
        const char* when;
        KillAt at;
    } kills[] = {
        {"during the update download", KillAt::Download},
        {"during the setup run", KillAt::SetupRun},
        {"right after the setup run", KillAt::AfterSetupRun},
    };
    for (const auto& k : kills) {
        SCOPED_TRACE(k.when);
        const std::set<std::string> setupFoldersBefore = SetupFolders();
        AgentFolder f;
        f.ServeOverHttp(s);
        ASSERT_TRUE(f.InstallAgent());
        ASSERT_TRUE(f.OfferUpdate(kToken));
        const std::string size = IniText(f.info, "NewSetup", "SizeOfUpdateFile");
        if (k.at == KillAt::Download) {
            // The same length, sent slowly enough to be caught half way.
            Ini(f.info, "NewSetup", "DownloadURL_UPDATE", s.script + "/slow/" + size + "/20");
        }
        SetEnvironmentVariableA("STANDIN_ENGINE_DIALOG_MS",
                                k.at == KillAt::SetupRun ? "4000" : nullptr);
        {
            RunningCopy copy;
            ASSERT_TRUE(copy.Start(f));
            bool caught = false;
            switch (k.at) {
            case KillAt::Download:
                caught = WaitFor([&] { return !FilesStartingWith(f.app, "Update.exe.").empty(); },
                                 30000);
                break;
            case KillAt::SetupRun:
                caught = WaitFor(
                    [&] {
                        return f.Trace().find("Shut Down Process() - END") != std::string::npos;
                    },
                    30000);
                Sleep(1500);
                caught = caught && !Exists(f.engineRecord);
                break;
            case KillAt::AfterSetupRun:
                caught = WaitFor([&] { return Exists(f.engineRecord); }, 30000);
                break;
            }
            copy.Kill();
            ASSERT_TRUE(caught) << f.Trace();
        }
        const std::string version = IniText(f.base, "OriginalSetup", "VersionOriginal");
        EXPECT_TRUE(version == "1" || (version == "2" && Exists(f.engineRecord))) << version;

        // Started again, with the update where it belongs and the setup run
        // of the killed copy over.
        SetEnvironmentVariableA("STANDIN_ENGINE_DIALOG_MS", nullptr);
        Ini(f.info, "NewSetup", "DownloadURL_UPDATE", f.location);
        WaitFor([] { return false; }, k.at == KillAt::SetupRun ? 3000 : 0);
        DeleteFileA(f.engineRecord.c_str());
        const size_t before = Checks(f);
        RunningCopy again;
        ASSERT_TRUE(again.Start(f));
        // The killed copy's check counts: the next is asked for.
        ASSERT_TRUE(again.CheckNow());
        ASSERT_TRUE(WaitForCheck(f, again, before)) << f.Trace();
        const std::string trace = TraceSince(f, before);
        if (version == "1") {
            EXPECT_NE(trace.find("GetOkToPerformAU = 6"), std::string::npos) << trace;
            EXPECT_NE(trace.find("Result=TRUE"), std::string::npos) << trace;
            EXPECT_TRUE(Exists(f.engineRecord));
        } else {
            EXPECT_NE(trace.find("GetOkToPerformAU = 3"), std::string::npos) << trace;
        }
        EXPECT_EQ(IniText(f.base, "OriginalSetup", "VersionOriginal"), "2");
        EXPECT_EQ(FilesStartingWith(f.app, "Update.exe").size(), 0u)
            << Joined(FilesStartingWith(f.app, "Update.exe"));
        EXPECT_EQ(Listed(SetupFolders()), Listed(setupFoldersBefore));
    }
}

} // namespace
