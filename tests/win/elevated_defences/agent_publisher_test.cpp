// The agent's update with the real stub.exe: a signed agent installs only an
// update its own certificate signed. Another signer's update (same name, same
// token) is deleted, and the installed version stays.
#include "tests/win/agent_processes/agent_folder.h"
#include "tests/win/elevated_defences/test_signer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using namespace agentfolder;
using signing::Signer;

TEST(AgentPublisherCheck, ASignedAgentInstallsOnlyWhatItsCertificateSigned) {
    if (!signing::Available()) GTEST_SKIP() << "needs Wine and osslsigncode";
    testsupport::TempDir keys;
    const Signer vendor(keys, "vendor"), other(keys, "other");
    ASSERT_TRUE(vendor.ok && other.ok);

    for (const bool sameSigner : {false, true}) {
        SCOPED_TRACE(sameSigner ? "same signer" : "another signer of the same name");
        AgentFolder f;
        ASSERT_TRUE(f.InstallAgent());
        ASSERT_TRUE(vendor.Sign(f.agentExe));
        ASSERT_TRUE(f.OfferUpdate(kToken));
        const std::string update = f.src + "\\Update.exe";
        ASSERT_TRUE((sameSigner ? vendor : other).Sign(update));
        Ini(f.info, "NewSetup", "SizeOfUpdateFile",
            std::to_string(testsupport::ReadWholeFile(update).size()));

        // The first start makes the copy; the second asks it for a check.
        EXPECT_EQ(f.RunAgent(""), 0);
        HWND copyWindow = WaitForCopyWindow(15000);
        ASSERT_NE(copyWindow, nullptr);
        DWORD copyProcess = 0;
        GetWindowThreadProcessId(copyWindow, &copyProcess);
        EXPECT_EQ(f.RunAgent(" /TEST=2"), 0);
        setuptest::NewBoxes shown(copyProcess);
        EXPECT_TRUE(WaitFor(
            [&] {
                const setuptest::Box box = shown.Next();
                if (box.window && !box.Press("Yes") && !box.buttons.empty())
                    PostMessageA(box.buttons.front().second, BM_CLICK, 0, 0);
                return Count(f.Trace(), "PerformAutoUpdate() - END") >= 1 ||
                       Count(f.Trace(), "ERROR: The update is not signed") >= 1;
            },
            90000))
            << f.Trace();

        const std::string trace = f.Trace();
        EXPECT_NE(trace.find("Publisher check: "), std::string::npos) << trace;
        if (sameSigner) {
            EXPECT_TRUE(WaitFor(
                [&] { return IniText(f.base, "OriginalSetup", "VersionOriginal") == "2"; }, 30000));
            EXPECT_FALSE(testsupport::ReadWholeFile(f.engineRecord).empty());
            // After the update the agent hands over to a fresh copy, which
            // must be ended before the folder goes.
            EXPECT_TRUE(WaitFor(
                [&] { return Count(f.Trace(), "CreateAndRun_X_Exe() --- End") >= 3; }, 40000))
                << f.Trace();
            Sleep(3000);
            EXPECT_EQ(f.RunAgent(" /STOP=0"), 0);
            EXPECT_TRUE(WaitFor([&] { return !Exists(f.copy); }, 20000));
        } else {
            EXPECT_NE(trace.find("ERROR: The update is not signed by the publisher"),
                      std::string::npos)
                << trace;
            EXPECT_EQ(IniText(f.base, "OriginalSetup", "VersionOriginal"), "1");
            EXPECT_TRUE(testsupport::ReadWholeFile(f.engineRecord).empty()) << "the update ran";
            EXPECT_FALSE(Exists(f.app + "\\Update.exe")) << "the refused update was kept";
        }
    }
}

} // namespace
