/*
 * Tests ShowInformDialog and PerformAutoInform, which show a notice in a window of class
 * kInformWindowClass holding a Rich Edit text and, when an address is given, a button that opens
 * it. ShowInformDialog is called on the test thread and the window is gone once it returns. Each
 * test that expects a window therefore starts a driver thread that polls for the window, records
 * what it shows into a Seen, then clicks the button or closes the window. The test joins that
 * thread before reading Seen. The fixture replaces the address opener with a lambda that only
 * collects addresses, and the last test runs the whole notice flow against a temporary folder
 * source with message boxes silenced.
 */
#include "tests/win/agent_check_cycle/agent_files.h"

#include "core/package/token.h"
#include "stub/agent/informdlg.h"
#include "stub/agent/stubau.h"
#include "stub/util/paths.h"
#include "tests/support/wine_test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <richedit.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using agenttest::DescriptorFiles;
using testsupport::WriteWholeFile;

constexpr char kItem[] = "wt_inform.setup.info";

// What the driver thread saw of the notice window.
struct Seen {
    // Stays false when no notice window appeared within the wait; the tests assert it first.
    bool found = false;
    std::string title, text, textFace;
    bool hasButton = false;
    // Screen rectangles from GetWindowRect, so only widths and heights are compared.
    RECT window = {}, textRect = {};
};

// Polls in 50 ms steps, so 10000 gives 200 tries; returns nullptr when no window of the class
// appears.
HWND FindNotice(int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (HWND w = FindWindowA(kInformWindowClass, nullptr)) return w;
        Sleep(50);
    }
    return nullptr;
}

// The Rich Edit control tells its font through its character format.
std::string FaceOf(HWND control) {
    CHARFORMATA cf = {};
    cf.cbSize = sizeof cf;
    // With SCF_DEFAULT, EM_GETCHARFORMAT reads the control's default format, and CFM_FACE asks
    // only for the face name.
    cf.dwMask = CFM_FACE;
    SendMessageA(control, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    return cf.szFaceName;
}

// Looks at the window, then clicks its button (or closes it).
std::thread Drive(Seen& seen) {
    return std::thread([&seen] {
        HWND w = FindNotice(10000);
        if (w == nullptr) return;
        // Lets the window finish creating its children before they are looked up.
        Sleep(200);
        seen.found = true;
        char buffer[512] = {};
        GetWindowTextA(w, buffer, sizeof buffer);
        seen.title = buffer;
        GetWindowRect(w, &seen.window);
        // A missing text control or button is recorded in Seen rather than failing on this thread.
        HWND text = FindWindowExA(w, nullptr, "RICHEDIT", nullptr);
        HWND button = FindWindowExA(w, nullptr, "Button", nullptr);
        if (text != nullptr) {
            std::vector<char> t(4096);
            // The 4096-byte buffer bounds the text read.
            SendMessageA(text, WM_GETTEXT, t.size(), reinterpret_cast<LPARAM>(t.data()));
            seen.text = t.data();
            seen.textFace = FaceOf(text);
            GetWindowRect(text, &seen.textRect);
        }
        seen.hasButton = button != nullptr;
        // Posted rather than sent, so this thread never waits on the window's thread. Id 1 with
        // BN_CLICKED presses the button; without a button, WM_CLOSE ends the window.
        if (button != nullptr)
            PostMessageA(w, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
        else
            PostMessageA(w, WM_CLOSE, 0, 0);
    });
}

class Inform : public ::testing::Test {
  protected:
    void SetUp() override {
        // Addresses land in opened instead of being opened; TearDown sets the opener back to
        // nullptr.
        informdlg::SetAddressOpener([this](const std::string& a) { opened.push_back(a); });
    }
    void TearDown() override { informdlg::SetAddressOpener(nullptr); }
    std::vector<std::string> opened;
};

TEST_F(Inform, WindowWithButtonOpensTheAddress) {
    Seen seen;
    std::thread driver = Drive(seen);
    // The spaces around the address are trimmed before it reaches the opener, and the Tahoma face
    // passed here shows as Verdana, as checked below.
    EXPECT_TRUE(ShowInformDialog(nullptr, "New Version", "Download", "one | two",
                                 "  http://127.0.0.1/x  ", 400, 300, "Tahoma", 9, 0));
    driver.join();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.title, "New Version");
    EXPECT_EQ(seen.text, "one | two");
    EXPECT_EQ(seen.textFace, "Verdana");
    EXPECT_TRUE(seen.hasButton);
    // The outer window is exactly the 400 by 300 passed in.
    EXPECT_EQ(seen.window.right - seen.window.left, 400);
    EXPECT_EQ(seen.window.bottom - seen.window.top, 300);
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1/x"});
    // Once ShowInformDialog returns, no window of the class is left.
    EXPECT_EQ(FindWindowA(kInformWindowClass, nullptr), nullptr);
}

TEST_F(Inform, NoAddressNoButtonAndTheTextFillsTheClient) {
    Seen seen;
    std::thread driver = Drive(seen);
    // Without an address there is no button, and the text control is taller than 360 - 80 = 280,
    // filling most of the window.
    EXPECT_TRUE(ShowInformDialog(nullptr, "c", "b", "plain", "", 360, 360, "Arial", 9, 0));
    driver.join();
    ASSERT_TRUE(seen.found);
    EXPECT_FALSE(seen.hasButton);
    EXPECT_EQ(seen.textFace, "Arial");
    EXPECT_GT(seen.textRect.bottom - seen.textRect.top, 360 - 80);
    EXPECT_TRUE(opened.empty());
}

TEST_F(Inform, EmptyTextOpensTheAddressOrShowsNothing) {
    // With empty text no window is shown. A non-blank address is trimmed and opened and the call
    // returns true; a blank one opens nothing and returns false.
    EXPECT_TRUE(ShowInformDialog(nullptr, "c", "b", "", " http://127.0.0.1/n ", 0, 0, "", 9, 0));
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1/n"});
    EXPECT_FALSE(ShowInformDialog(nullptr, "c", "b", "", "  ", 0, 0, "", 9, 0));
    EXPECT_EQ(opened.size(), 1u);
}

// The address comes from the network: a local program or another handler is
// never handed to the shell, a web page is.
TEST_F(Inform, OnlyAWebAddressIsOpened) {
    // Each local path, bare program name and file: address still returns true but never reaches
    // the opener, while the https address below does.
    for (const char* local : {"C:\\windows\\system32\\notepad.exe", "notepad.exe",
                              "file:///C:/windows/system32/notepad.exe"})
        EXPECT_TRUE(ShowInformDialog(nullptr, "c", "b", "", local, 0, 0, "", 9, 0)) << local;
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(ShowInformDialog(nullptr, "c", "b", "", "https://127.0.0.1/n", 0, 0, "", 9, 0));
    EXPECT_EQ(opened, std::vector<std::string>{"https://127.0.0.1/n"});
}

std::string Scrambled(const std::string& plain) {
    // Both the configured token and the one written into notice files go through this, so they
    // match only when their plain texts match.
    return agenttest::Scrambled(plain, 23);
}

// The whole notice flow from a folder source: fetched, token checked, shown
// once, version recorded; a wrong token shows nothing and records nothing.
TEST_F(Inform, PerformAutoInformShowsOnceAndRecords) {
    testsupport::TempDir source;
    const std::string token = Scrambled("n0t1ce");
    stubau::ResetState();
    // The config names the folder as source, the descriptor item, and the token a notice file must
    // carry.
    stubau::SetAgentConfig({source.path(), kItem, token});
    stubau::Boxes quiet;
    std::vector<std::string> errors;
    // Error boxes are counted by title instead of shown and warnings are dropped, so nothing
    // blocks the test.
    quiet.errorMsg = [&](const std::string& t, const std::string&) { errors.push_back(t); };
    quiet.warningMsg = [](int, const std::string&, const std::string&) {};
    stubau::SetBoxes(quiet);
    DescriptorFiles files(kItem);
    DescriptorFiles::Base("OriginalSetup", "VersionOriginal", "4");
    DescriptorFiles::Update("NewSetup", "VersionNew", "6");
    // Points the download at the folder, names the notice file, and gives the address the button
    // opens.
    DescriptorFiles::Update("NewSetup", "DownloadURL_UPDATE", source.path());
    DescriptorFiles::Update("AutoInform", "NameOfInformFile", "wt_notice2.txt");
    DescriptorFiles::Update("AutoInform", "DownloadURL_INFORM", "http://127.0.0.1/page");

    ASSERT_TRUE(
        WriteWholeFile(source.path() + "\\wt_notice2.txt", "x|" + Scrambled("wrong") + "|a|b|Bad"));
    // A wrong token returns false, leaves VersionOriginal at 4 and raises one error box with no
    // window, so no driver is started.
    EXPECT_FALSE(PerformAutoInform());
    EXPECT_EQ(agent::original::VersionOriginal(), 4);
    EXPECT_EQ(errors.size(), 1u);

    ASSERT_TRUE(
        WriteWholeFile(source.path() + "\\wt_notice2.txt", "x|" + token + "|a|b|News | more"));
    Seen seen;
    std::thread driver = Drive(seen);
    EXPECT_TRUE(PerformAutoInform());
    driver.join();
    EXPECT_EQ(seen.text, "News | more");
    EXPECT_EQ(seen.title, "New Version");
    // The notice file gives no size, and the window comes out 360 wide.
    EXPECT_EQ(seen.window.right - seen.window.left, 360);
    // Showing the notice records VersionNew, 6, as VersionOriginal, and the button opens
    // DownloadURL_INFORM.
    EXPECT_EQ(agent::original::VersionOriginal(), 6);
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1/page"});

    // The fetched notice file is left in the program's folder and is removed here, along with the
    // boxes and state this test set.
    DeleteFileA((ExeDir(true) + "wt_notice2.txt").c_str());
    stubau::SetBoxes({});
    stubau::ResetState();
}

} // namespace
