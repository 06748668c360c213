// An installed update removes the product's shortcuts that the update
// descriptor asks for, and keeps them otherwise, with the real stub.exe.
#include "agent_folder.h"
#include "tests/win/setup/setup_driver.h"

#include <gtest/gtest.h>

namespace {

using namespace agentfolder;

TEST(AgentShortcuts, AnInstalledUpdateRemovesTheShortcutsOnlyWhenItsDescriptorAsks) {
    const struct {
        const char* flag;
        bool removed;
    } cases[] = {{"1", true}, {"0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        AgentFolder f;
        ASSERT_TRUE(f.InstallAgent());
        ASSERT_TRUE(f.OfferUpdate(kToken));
        const std::string startUp = f.root.file("Start Product.lnk");
        const std::string check = f.root.file("Check For Updates.lnk");
        ASSERT_TRUE(testsupport::WriteWholeFile(startUp, "link"));
        ASSERT_TRUE(testsupport::WriteWholeFile(check, "link"));
        Ini(f.base, "UnInstall", "StartUpLink", startUp);
        Ini(f.base, "UnInstall", "CheckforNewUpdateLink", check);
        Ini(f.info, "NewSetup", "RemoveStartUpShortcut", c.flag);
        Ini(f.info, "NewSetup", "RemoveCheckForNewUpdateShortcut", c.flag);

        // A user's request: its question and the finish are answered, and
        // the copy ends by itself afterwards.
        EXPECT_EQ(f.RunAgent(" /TEST=2"), 0);
        HWND copy = WaitForCopyWindow(15000);
        ASSERT_NE(copy, nullptr);
        DWORD process = 0;
        GetWindowThreadProcessId(copy, &process);
        EXPECT_TRUE(WaitFor(
            [&] {
                AnswerBoxesOf(process);
                return !IsWindow(copy);
            },
            60000))
            << f.Trace();
        EXPECT_NE(f.Trace().find("PerformAutoUpdate() - END    Result=TRUE"), std::string::npos)
            << f.Trace();
        EXPECT_EQ(IniText(f.base, "OriginalSetup", "VersionOriginal"), "2");
        EXPECT_EQ(Exists(startUp), !c.removed);
        EXPECT_EQ(Exists(check), !c.removed);
    }
}

} // namespace
