/*
 * Checks how the agent reads and writes its two descriptor files, the base one and the update one.
 * DescriptorFiles points the agent at an item name only that test uses and deletes both files
 * before and after the test. Tests write keys with the profile writer and read them back through
 * the original:: and info:: accessors. They compare the results with the defaults ExpectDefaults
 * lists for absent, unreadable or section-less files. Overrides set through agent::SetOverride
 * beat file values, and tests set them back to 255 themselves, since DescriptorFiles only handles
 * the item and the files.
 */
#include "tests/win/agent_check_cycle/agent_files.h"

#include "core/util/dates.h"

#include "stub/util/registry.h"
#include "tests/support/wine_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using agenttest::DescriptorFiles;
namespace original = agent::original;
namespace info = agent::info;

// For item product.setup.info the base file is product.original beside the executable. The update
// file takes only the last part of the item, so a URL item maps to the same local file. The item
// is emptied at the end so later tests start from the same process-wide state.
TEST(Descriptors, BothFilesLieBesideTheExecutable) {
    agent::SetDescriptorItem("product.setup.info");
    EXPECT_EQ(agent::BaseDescriptorPath(), ExeDir(true) + "product.original");
    EXPECT_EQ(agent::UpdateDescriptorPath(), ExeDir(true) + "product.setup.info");
    agent::SetDescriptorItem("http://host/a/product.setup.info");
    EXPECT_EQ(agent::UpdateDescriptorPath(), ExeDir(true) + "product.setup.info");
    agent::SetDescriptorItem("");
}

// The values each accessor returns when neither file supplies one: zero for numbers, the English
// captions and button list, Tahoma at size 8, and a 360 by 360 auto-inform window. AgentText hands
// back its fallback argument unchanged, even when that fallback is empty.
void ExpectDefaults() {
    EXPECT_EQ(original::ProbeSecondsInterval(), 0);
    EXPECT_EQ(original::ProbeSecondsLast(), 0);
    EXPECT_EQ(original::ReAskSecondsInterval(), 0);
    EXPECT_EQ(original::VersionOriginal(), 0);
    EXPECT_EQ(original::Stamp(), 0);
    EXPECT_EQ(original::ProgramName(), "");
    EXPECT_EQ(original::BtnText(), "|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|");
    EXPECT_EQ(original::Error(), "Error");
    EXPECT_EQ(original::Confirm(), "Confirm");
    EXPECT_EQ(original::Attention(), "Attention");
    EXPECT_EQ(original::FontName(), "Tahoma");
    EXPECT_EQ(original::FontSize(), 8);
    EXPECT_EQ(original::CharSet(), 0);
    EXPECT_EQ(agent::AgentText("s31", "Downloading INFO File..."), "Downloading INFO File...");
    EXPECT_EQ(agent::AgentText("s21", ""), "");
    EXPECT_EQ(info::AutoInform(), 0);
    EXPECT_EQ(info::VersionNew(), 0);
    EXPECT_EQ(info::ValidVersions(), "");
    EXPECT_EQ(info::SizeOfUpdateFile(), 0);
    EXPECT_EQ(info::AutoInformW(), 360);
    EXPECT_EQ(info::AutoInformH(), 360);
    EXPECT_FALSE(info::RequestConfirmationBeforeInstall());
    EXPECT_FALSE(info::RestartProcess());
}

// The item name is used by no other test, so a file left behind elsewhere cannot supply values.
TEST(Descriptors, MissingFilesReadAsDefaults) {
    DescriptorFiles files("wt_missing.info");
    ExpectDefaults();
}

// Three contents must all give defaults: a generated 4096-byte pattern, keys with no section
// header, and an empty file. Both files get the same content before each check.
TEST(Descriptors, BadFilesReadAsDefaults) {
    DescriptorFiles files("wt_bad.info");
    std::string junk;
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 7919) % 256);
    const std::string noSections =
        "ProbeSecondsInterval=77\r\nVersionOriginal=5\r\nFontSize=20\r\n";
    for (const std::string& content : {junk, noSections, std::string()}) {
        ASSERT_TRUE(testsupport::WriteWholeFile(agent::BaseDescriptorPath(), content));
        ASSERT_TRUE(testsupport::WriteWholeFile(agent::UpdateDescriptorPath(), content));
        ExpectDefaults();
    }
    // An over-long value arrives cut to 10240 bytes; a number that is no number
    // gives the default.
    DeleteFileA(agent::BaseDescriptorPath().c_str());
    DescriptorFiles::Base("OriginalSetup", "ProgramName", std::string(20000, 'p'));
    // A numeric value far too long to fit reads as the default size 8, not as a cut-down number.
    DescriptorFiles::Base("MsgBox", "FontSize", std::string(12000, '9'));
    DescriptorFiles::Base("OriginalSetup", "VersionOriginal", "4x");
    EXPECT_EQ(original::ProgramName(), std::string(10240, 'p'));
    EXPECT_EQ(original::FontSize(), 8);
    EXPECT_EQ(original::VersionOriginal(), 0);
}

// Numbers keep their sign and width: -1 stays -1, and ProbeSecondsLast reads a value past 32 bits
// in full. VersionOriginal keeps only the low 32 bits, so 4294967301 = 2^32 + 5 reads as 5. An
// empty value counts as absent, so FontName and s3 give their defaults.
TEST(Descriptors, TypedValuesAndEmptyValues) {
    DescriptorFiles files("wt_typed.info");
    DescriptorFiles::Base("OriginalSetup", "ProbeSecondsInterval", "-1");
    DescriptorFiles::Base("OriginalSetup", "ProbeSecondsLast", "3974375100");
    DescriptorFiles::Base("OriginalSetup", "VersionOriginal", "4294967301"); // low 32 bits: 5
    DescriptorFiles::Base("MsgBox", "FontName", "");
    DescriptorFiles::Base("MsgBox", "Error", "Fehler");
    DescriptorFiles::Base("AutoUpdate", "s3", "");
    DescriptorFiles::Update("NewSetup", "SizeOfUpdateFile", "123456");
    DescriptorFiles::Update("NewSetup", "ValidVersions", "3,4,5");
    EXPECT_EQ(original::ProbeSecondsInterval(), -1);
    EXPECT_EQ(original::ProbeSecondsLast(), 3974375100LL);
    EXPECT_EQ(original::VersionOriginal(), 5);
    EXPECT_EQ(original::FontName(), "Tahoma");
    EXPECT_EQ(original::Error(), "Fehler");
    EXPECT_EQ(agent::AgentText("s3", "File Download Aborted!"), "File Download Aborted!");
    EXPECT_EQ(info::SizeOfUpdateFile(), 123456);
    EXPECT_EQ(info::ValidVersions(), "3,4,5");
}

// Only the exact text 1 reads as true. An override of 0 or 1 decides before the file's value, and
// 255 means no override.
TEST(Descriptors, OnlyOneIsTrueAndOverridesDecideFirst) {
    DescriptorFiles files("wt_flags.info");
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"1", true}, {"yes", false}, {"true", false}, {"TRUE", false}, {"2", false}};
    for (const Case& c : cases) {
        DescriptorFiles::Update("NewSetup", "RequestConfirmationBeforeInstall", c.text);
        EXPECT_EQ(info::RequestConfirmationBeforeInstall(), c.value) << c.text;
    }
    DescriptorFiles::Update("NewSetup", "RequestConfirmationBeforeInstall", "1");
    DescriptorFiles::Update("NewSetup", "BackgroundUpdate", "0");
    agent::SetOverride(agent::kRequestConfirmationBeforeInstall, 0);
    agent::SetOverride(agent::kBackgroundUpdate, 1);
    EXPECT_FALSE(info::RequestConfirmationBeforeInstall());
    EXPECT_TRUE(info::BackgroundUpdate());
    // One slot per override, 255 where none is set; the third and fourth slots hold the two
    // overrides just set.
    EXPECT_EQ(agent::MakeOverrideList(), "|255|255|0|1|255|255|255|255|");
    agent::SetOverride(agent::kRequestConfirmationBeforeInstall, 255);
    agent::SetOverride(agent::kBackgroundUpdate, 255);
    EXPECT_TRUE(info::RequestConfirmationBeforeInstall());
    EXPECT_FALSE(info::BackgroundUpdate());

    // Empty slots in an applied list read as 255, so only the first slot, ConfirmBeforeCheck, is
    // set. It is reset afterwards so it does not carry into later tests.
    agent::ApplyOverrideList("|1||||||||");
    EXPECT_TRUE(agent::ConfirmBeforeCheck());
    EXPECT_EQ(agent::MakeOverrideList(), "|1|255|255|255|255|255|255|255|");
    agent::SetOverride(agent::kConfirmBeforeCheck, 255);
}

// The two timestamp writers also store a companion key, named with a leading double underscore,
// that holds the same moment as readable text. A re-ask written 60 seconds later shows one minute
// later.
TEST(Descriptors, WritersAddTheReadableCompanion) {
    DescriptorFiles files("wt_write.info");
    DateTimeParts p;
    p.year = 2026;
    p.month = 12;
    p.day = 9;
    p.hour = 17;
    p.minute = 5;
    double serial = 0;
    ASSERT_TRUE(EncodeDateTime(p, serial));
    const int64_t s = agent::SecondsFromSerial(serial);
    ASSERT_TRUE(original::WriteProbeSecondsLast(s));
    ASSERT_TRUE(original::WriteReAskSecondsLast(s + 60));
    ASSERT_TRUE(original::WriteProbeSecondsInterval(3600));
    ASSERT_TRUE(original::WriteVersionOriginal(7));
    ASSERT_TRUE(original::WriteStamp(-2));
    const std::string base = agent::BaseDescriptorPath();
    EXPECT_EQ(original::ProbeSecondsLast(), s);
    EXPECT_EQ(ReadIniString(base, "OriginalSetup", "__ProbeSecondsLast", ""),
              "09-DEC-2026 17:05:00");
    EXPECT_EQ(ReadIniString(base, "OriginalSetup", "__ReAskSecondsLast", ""),
              "09-DEC-2026 17:06:00");
    EXPECT_EQ(original::ProbeSecondsInterval(), 3600);
    EXPECT_EQ(original::VersionOriginal(), 7);
    EXPECT_EQ(original::Stamp(), -2);
}

} // namespace
