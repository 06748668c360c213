// Damaged descriptors met by the real agent: the update descriptor it fetches
// and its own base descriptor empty, cut off in the middle of a line, binary,
// 10 MB long or without their sections. The agent keeps running on defaults,
// says in its trace what it could not read, and checks again.
#include "tests/win/agent_faults/running_copy.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using namespace agentfaults;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

std::string Binary() {
    std::string bytes = httptest::PatternBytes(4096);
    bytes[100] = '\0';
    bytes[2000] = '\0';
    return bytes;
}

// 10 MB of lines no reader wants, then what there is to read.
std::string Long(const std::string& tail) {
    std::string line = "Filler=" + std::string(120, 'x') + "\r\n";
    std::string text;
    text.reserve(10 * 1024 * 1024 + tail.size());
    while (text.size() < 10 * 1024 * 1024)
        text += line;
    return text + tail;
}

struct Damage {
    const char* what;
    std::string bytes;
    bool readable; // the version key can be read from it
};

std::vector<Damage> Damages(const std::string& section, const std::string& key) {
    const std::string whole = "[" + section + "]\r\n" + key + "=1\r\n";
    return {
        {"empty", "", false},
        {"cut in the middle of a line", "[" + section + "]\r\n" + key.substr(0, 4), false},
        {"cut in the middle of the section name", "[" + section.substr(0, 3), false},
        {"binary", Binary(), false},
        {"10 MB long", Long(whole), true},
        {"without its section", "[Other]\r\n" + key + "=1\r\n", false},
    };
}

class DamagedDescriptors : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_SERVERS(s);
        f.ServeOverHttp(s);
        ASSERT_TRUE(f.InstallAgent());
        ASSERT_TRUE(f.OfferUpdate(kToken));
        Ini(f.info, "NewSetup", "VersionNew", "1");
        ASSERT_TRUE(copy.Start(f));
        ASSERT_TRUE(WaitForCheck(f, copy, 0)) << f.Trace();
    }

    // One forced check; its trace.
    std::string Check() {
        const size_t before = Checks(f);
        std::string boxes;
        EXPECT_TRUE(copy.CheckNow());
        EXPECT_TRUE(WaitForCheck(f, copy, before, &boxes)) << f.Trace();
        EXPECT_EQ(boxes, "");
        return TraceSince(f, before);
    }

    AgentFolder f;
    RunningCopy copy;
};

TEST_F(DamagedDescriptors, AnUpdateDescriptorThatCannotBeReadOffersNothing) {
    for (const Damage& d : Damages("NewSetup", "VersionNew")) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(WriteWholeFile(f.info, d.bytes));
        const std::string trace = Check();
        ASSERT_TRUE(copy.Running()) << trace;
        EXPECT_EQ(trace.find("PerformAutoUpdate"), std::string::npos) << trace;
        // An empty answer is no descriptor at all: a failed fetch.
        const char* said = d.bytes.empty() ? "ERROR: " : "[NewSetup] VersionNew";
        EXPECT_EQ(trace.find(said) != std::string::npos, !d.readable) << trace.substr(0, 2000);
        EXPECT_FALSE(Exists(f.app + "\\Update.exe"));
        EXPECT_EQ(IniText(f.base, "OriginalSetup", "VersionOriginal"), "1");
    }
    // A sound descriptor again: the offer is taken up.
    ASSERT_TRUE(f.OfferUpdate(kToken));
    const std::string trace = Check();
    EXPECT_NE(trace.find("PerformAutoUpdate() - END    Result=TRUE"), std::string::npos) << trace;
}

TEST_F(DamagedDescriptors, ABaseDescriptorThatCannotBeReadIsRunOnDefaults) {
    for (const Damage& d : Damages("OriginalSetup", "VersionOriginal")) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(WriteWholeFile(f.base, d.bytes));
        const std::string trace = Check();
        ASSERT_TRUE(copy.Running()) << trace;
        EXPECT_EQ(trace.find("[OriginalSetup] VersionOriginal") != std::string::npos, !d.readable)
            << trace.substr(0, 2000);
        // The check is recorded in the file it has, which is never emptied.
        EXPECT_NE(IniText(f.base, "OriginalSetup", "ProbeSecondsLast"), "");
        EXPECT_FALSE(Exists(f.base + ".new"));
    }
}

} // namespace
