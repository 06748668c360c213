// The whole update story with the real stub.exe: a product with its plain
// agent beside it, an update offered by the web server, a check the user
// asks for ("/TEST=2"), the copy that asks, downloads, ends the product,
// installs through the setup run, records the new version, asks to restart
// the product and hands over to a fresh copy, which "/STOP=0" then ends.
// The boxes are answered through their windows.
#include "tests/win/agent_processes/agent_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using namespace agentfolder;
using testsupport::ReadWholeFile;

TEST(UpdateStory, AgentInstallsTheUpdateAndRestartsTheProduct) {
    REQUIRE_SERVERS(s);
    AgentFolder f;
    f.ServeOverHttp(s);
    ASSERT_TRUE(f.InstallAgent());
    ASSERT_TRUE(f.OfferUpdate(kToken));
    Ini(f.base, "AutoUpdate", "s22", "Look for a new version of the product");
    Ini(f.base, "AutoUpdate", "s24", "now?");
    Ini(f.base, "AutoUpdate", "s16", "The product is up to date.");
    Ini(f.base, "AutoUpdate", "s17", "Start it again?");
    Ini(f.info, "NewSetup", "BackgroundUpdate", "0");
    ASSERT_TRUE(f.StartProduct());
    // The first start makes the copy; the second asks it for a check.
    EXPECT_EQ(f.RunAgent(""), 0);
    EXPECT_TRUE(Exists(f.copy));
    HWND copyWindow = WaitForCopyWindow(15000);
    ASSERT_NE(copyWindow, nullptr);
    DWORD copyProcess = 0;
    GetWindowThreadProcessId(copyWindow, &copyProcess);
    EXPECT_EQ(f.RunAgent(" /TEST=2"), 0);

    // Yes to every question, until the product runs again.
    std::vector<setuptest::Box> boxes;
    setuptest::NewBoxes shown(copyProcess);
    EXPECT_TRUE(WaitFor(
        [&] {
            const setuptest::Box box = shown.Next();
            if (box.window && box.Press("Yes")) boxes.push_back(box);
            return Count(ReadWholeFile(f.productRecord), "start") == 2;
        },
        90000))
        << ReadWholeFile(f.productRecord);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Confirm");
    EXPECT_NE(boxes[0].text.find("Look for a new version of the product"), std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(boxes[1].title, "Confirm");
    EXPECT_NE(boxes[1].text.find("The product is up to date.Start it again?"), std::string::npos)
        << boxes[1].text;
    EXPECT_EQ(IniText(f.base, "OriginalSetup", "VersionOriginal"), "2");
    EXPECT_FALSE(f.ProductRunning()) << "the first product did not end";

    // The descriptor and the setup came over HTTP into the agent's folder.
    const std::string record = ReadWholeFile(f.engineRecord);
    EXPECT_NE(record.find("/OriginalInfoFile=\"" + f.app + "\\app.info\""), std::string::npos)
        << record;
    EXPECT_NE(record.find("ShowWindow=5"), std::string::npos) << record;
    EXPECT_EQ(IniText(f.app + "\\app.info", "NewSetup", "DownloadURL_UPDATE"), f.location);
    EXPECT_FALSE(Exists(f.app + "\\Update.exe"));

    // The restarted plain agent waits 10 seconds, then makes a fresh copy.
    EXPECT_TRUE(
        WaitFor([&] { return Count(f.Trace(), "CreateAndRun_X_Exe() --- End") >= 3; }, 40000))
        << f.Trace();
    const std::string trace = f.Trace();
    EXPECT_NE(trace.find("PerformAutoUpdate() - END    Result=TRUE"), std::string::npos);
    EXPECT_NE(
        trace.find("Shut Down Process() - START  (" + f.product + ")  Method: Using WM_CLOSE"),
        std::string::npos)
        << trace.substr(trace.find("Shut Down"), 300);
    EXPECT_NE(trace.find(" /_ZZ=99 /WAIT=10 /TRANSIENT=|255|255|255|255|255|255|255|255|"),
              std::string::npos);
    Sleep(3000);

    // "/STOP=0" ends the copy at its next tick, and it deletes its own file.
    EXPECT_EQ(f.RunAgent(" /STOP=0"), 0);
    EXPECT_TRUE(WaitFor([&] { return !Exists(f.copy); }, 20000));

    if (HWND w = FindWindowA("StandinProduct", nullptr)) PostMessageA(w, WM_DESTROY, 0, 0);
    WaitFor([&] { return Count(ReadWholeFile(f.productRecord), "end") == 2; }, 5000);
}

} // namespace
