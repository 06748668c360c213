// Server faults met by the real agent: a 500 answer with an HTML page, a
// redirect to another host, a connection cut right after the headers, a body
// sent one byte at a time. The agent says what went wrong in its trace,
// replaces nothing, keeps running and offers the same update at its next
// check, which then installs it.
#include "tests/win/agent_faults/running_copy.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using namespace agentfaults;

// Port and path of a folder nginx serves ("http://127.0.0.1:<port>/<path>").
void SplitServed(const std::string& url, std::string& port, std::string& path) {
    const size_t colon = url.rfind(':');
    const size_t slash = url.find('/', colon);
    port = url.substr(colon + 1, slash - colon - 1);
    path = url.substr(slash + 1);
}

TEST(ServerFaults, AFailedUpdateDownloadReplacesNothingAndTheNextCheckOffersItAgain) {
    REQUIRE_SERVERS(s);
    AgentFolder f;
    f.ServeOverHttp(s);
    ASSERT_TRUE(f.InstallAgent());
    ASSERT_TRUE(f.OfferUpdate(kToken));
    const std::string size = IniText(f.info, "NewSetup", "SizeOfUpdateFile");
    std::string port, path;
    SplitServed(f.location, port, path);
    // Nothing new until the first case.
    Ini(f.info, "NewSetup", "VersionNew", "1");
    RunningCopy copy;
    ASSERT_TRUE(copy.Start(f));
    ASSERT_TRUE(WaitForCheck(f, copy, 0)) << f.Trace();

    const struct {
        const char* fault;
        std::string url;  // DownloadURL_UPDATE
        std::string size; // SizeOfUpdateFile
        std::string traced;
    } faults[] = {
        // Announced with the page's length, so that the download meets it.
        {"a 500 answer with an HTML page", s.script + "/500", "142", "404 File Not Found"},
        {"a redirect to another host that has no such file",
         s.script + "/redirect/" + port + "/" + path + "/gone", size, "HttpSize="},
        {"a connection cut after the headers", s.script + "/headcut/" + size, size,
         "(received 0 of " + size + " bytes)"},
    };
    Ini(f.info, "NewSetup", "VersionNew", "2");
    for (const auto& c : faults) {
        SCOPED_TRACE(c.fault);
        Ini(f.info, "NewSetup", "DownloadURL_UPDATE", c.url);
        Ini(f.info, "NewSetup", "SizeOfUpdateFile", c.size);
        const size_t before = Checks(f);
        const std::string lastBefore = IniText(f.base, "OriginalSetup", "ProbeSecondsLast");
        std::string boxes;
        ASSERT_TRUE(copy.CheckNow()) << f.Trace();
        ASSERT_TRUE(WaitForCheck(f, copy, before, &boxes)) << f.Trace();
        const std::string trace = TraceSince(f, before);
        EXPECT_NE(trace.find(c.traced), std::string::npos) << trace << boxes;
        EXPECT_EQ(trace.find("Result=TRUE"), std::string::npos) << trace;
        EXPECT_FALSE(Exists(f.app + "\\Update.exe"));
        EXPECT_EQ(FilesStartingWith(f.app, "Update.exe").size(), 0u)
            << Joined(FilesStartingWith(f.app, "Update.exe"));
        EXPECT_EQ(IniText(f.base, "OriginalSetup", "VersionOriginal"), "1");
        EXPECT_NE(IniText(f.base, "OriginalSetup", "ProbeSecondsLast"), lastBefore);
        EXPECT_TRUE(copy.Running());
    }

    // The same offer (same stamp), now sent one byte at a time: installed.
    Ini(f.info, "NewSetup", "DownloadURL_UPDATE", s.script + "/bytewise-www/" + path);
    Ini(f.info, "NewSetup", "SizeOfUpdateFile", size);
    const size_t before = Checks(f);
    ASSERT_TRUE(copy.CheckNow()) << f.Trace();
    ASSERT_TRUE(WaitForCheck(f, copy, before, nullptr, 120000)) << f.Trace();
    const std::string trace = TraceSince(f, before);
    EXPECT_NE(trace.find("GetOkToPerformAU = 6"), std::string::npos) << trace;
    EXPECT_NE(trace.find("PerformAutoUpdate() - END    Result=TRUE"), std::string::npos) << trace;
    EXPECT_EQ(IniText(f.base, "OriginalSetup", "VersionOriginal"), "2");
}

TEST(ServerFaults, AFailedDescriptorFetchIsTracedAndTheAgentChecksAgain) {
    REQUIRE_SERVERS(s);
    std::string port, path;
    {
        httptest::ServedFolder probe(s);
        SplitServed(probe.url, port, path);
    }
    const struct {
        const char* fault;
        std::string location; // the package's update location
        const char* traced;
    } faults[] = {
        {"a 500 answer with an HTML page", s.script + "/500", "404 File Not Found"},
        {"a redirect to another host that has no such file",
         s.script + "/redirect/" + port + "/gone", "404 File Not Found"},
        {"a connection cut after the headers", s.script + "/headcut/300", "(received 0 of 300"},
    };
    for (const auto& c : faults) {
        SCOPED_TRACE(c.fault);
        AgentFolder f;
        f.location = c.location;
        ASSERT_TRUE(f.InstallAgent());
        // What an earlier check fetched.
        const std::string fetched = f.app + "\\app.info";
        ASSERT_TRUE(testsupport::WriteWholeFile(fetched, "[NewSetup]\r\nVersionNew=1\r\n"));
        RunningCopy copy;
        ASSERT_TRUE(copy.Start(f));
        ASSERT_TRUE(WaitForCheck(f, copy, 0)) << f.Trace();
        EXPECT_NE(f.Trace().find(c.traced), std::string::npos) << f.Trace();
        EXPECT_NE(f.Trace().find("GetOkToPerformAU = 0"), std::string::npos) << f.Trace();
        EXPECT_EQ(FilesStartingWith(f.app, "app.info.").size(), 0u)
            << Joined(FilesStartingWith(f.app, "app.info."));
        // Checked, and checked again when asked.
        EXPECT_NE(IniText(f.base, "OriginalSetup", "ProbeSecondsLast"), "");
        ASSERT_TRUE(copy.CheckNow()) << f.Trace();
        EXPECT_TRUE(WaitForCheck(f, copy, 1)) << f.Trace();
        EXPECT_TRUE(copy.Running());
    }
}

} // namespace
