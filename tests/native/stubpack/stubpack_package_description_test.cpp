// inspect --json: what scripts read of a package, valid JSON for any package,
// hostile names included.
#include "core/package/writer.h"
#include "tests/native/stubpack/tool_fixture.h"

#include <filesystem>

namespace fs = std::filesystem;
using stubpacktest::CliRun;
using stubpacktest::RunTool;
using stubpacktest::WriteFile;

namespace {

// Query rewrites out.json and query.py on every call. The script binds the parsed JSON to d and
// prints the repr of expr, with stderr merged in so a JSON parse error shows in the failed
// comparison.
class StubpackInspectJson : public stubpacktest::ToolFixture {
  protected:
    // Reads the JSON with Python's parser and prints what expr gives.
    std::string Query(const std::string& json, const std::string& expr) {
        WriteFile(dir_ / "out.json", json);
        WriteFile(dir_ / "query.py",
                  "import json, sys\nd = json.load(open(sys.argv[1]))\nprint(repr((" + expr +
                      ")))\n");
        return stubpacktest::Shell("python3 " + P("query.py") + " " + P("out.json") + " 2>&1").out;
    }
    void SetUp() override {
        ToolFixture::SetUp();
        // python3 is checked only when the base SetUp has not already skipped.
        if (!IsSkipped() && stubpacktest::Shell("python3 -c 0").code != 0)
            GTEST_SKIP() << "python3 missing";
    }
};

TEST_F(StubpackInspectJson, PartsEntriesRunEntryAndSignature) {
    CliRun b = RunTool("build --quiet --stub " + P("stub.exe") + " --payload " + P("pay") +
                       " --out " + P("p.exe") + " --run-args '/S' --mtime 2026-03-01T12:00:02");
    ASSERT_EQ(b.code, 0) << b.err;
    CliRun r = RunTool("inspect --json " + P("p.exe"));
    ASSERT_EQ(r.code, 0) << r.err;
    // A successful inspect writes nothing to stderr.
    EXPECT_EQ(r.err, "");
    // The expected list assumes the fixture's payload holds these two files. '\\\\' in the C++
    // literal is the repr of one backslash, so stored names use backslash separators.
    EXPECT_EQ(Query(r.out, "[(e['name'], e['size'], e['method'], e['date'], e['run']) "
                           "for e in d['entries']]"),
              "[('Engine.exe', 12, 'stored', '2026-03-01T12:00:02', True), "
              "('data\\\\Vetter.dll', 5000, 'compressed', '2026-03-01T12:00:02', False)]\n");
    EXPECT_EQ(Query(r.out, "d['run_entry'], d['signature']['present'], len(d['parts']), "
                           "d['parts'][0]['check_passes'], d['damaged']"),
              "({'name': 'Engine.exe', 'arguments': '/S'}, False, 1, True, False)\n");
    // Two header blocks, then one block per entry.
    EXPECT_EQ(Query(r.out, "[b['kind'] for b in d['blocks']]"),
              "['header', 'header', 'entry', 'entry']\n");
}

TEST_F(StubpackInspectJson, MultiDiskSetListsEveryPart) {
    // 70000 bytes stored at level 0 do not fit on 30K disks, which gives four parts. The sizes of
    // all big.bin entries must add up to the whole file.
    WriteFile(dir_ / "pay" / "big.bin", std::string(70000, 'b'));
    CliRun b = RunTool("build --quiet --level 0 --stub " + P("stub.exe") + " --payload " +
                       P("pay") + " --out " + P("set.exe") + " --disk-size 30K");
    ASSERT_EQ(b.code, 0) << b.err;
    CliRun r = RunTool("inspect --json " + P("set.exe"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Query(r.out, "d['trailer']['first_disk'], [p['number'] for p in d['parts']], "
                           "sum(e['size'] for e in d['entries'] if e['name'] == 'big.bin')"),
              "(True, [1, 2, 3, 4], 70000)\n");
    // A missing part: still an object, marked incomplete, exit 1.
    fs::remove(dir_ / "set.exe.003");
    CliRun m = RunTool("inspect --json " + P("set.exe"));
    EXPECT_EQ(m.code, 1);
    EXPECT_EQ(Query(m.out, "d['complete'], d['damaged'], len(d['parts'])"), "(False, True, 2)\n");
}

// Entry names come from the package: quotes, backslashes, control and high
// bytes must not break the JSON a script reads.
TEST_F(StubpackInspectJson, HostileNamesStayValidJson) {
    WriteFile(dir_ / "content", "x");
    package::BuildOptions opt;
    opt.stubImage = stubpacktest::SyntheticStub();
    opt.parameterBlock = "|a\"b|\x7f|tok|\x85|0|";
    opt.threads = 1;
    // The control-character name is built with an explicit length of 8; the last two names are not
    // valid UTF-8.
    const std::string hostile[] = {"q\"uote\\", std::string("ctl\x01\x1b[2J", 8), "hi\xff\xfe",
                                   "\xc3("};
    for (const std::string& n : hostile) {
        package::PayloadFile f;
        f.storedName = n;
        f.sourcePath = P("content");
        f.size = 1;
        opt.files.push_back(f);
    }
    package::BuildResult result;
    std::string error;
    ASSERT_TRUE(package::BuildPackage(opt, P("h.exe"), result, error)) << error;
    CliRun r = RunTool("inspect --json " + P("h.exe"));
    // encode('latin-1') turns each decoded character back into one byte. The check therefore
    // requires every name byte to come through as the code point of the same value.
    EXPECT_EQ(Query(r.out, "[e['name'].encode('latin-1') for e in d['entries']], "
                           "d['parameter_block']['update_location']"),
              "([b'q\"uote\\\\', b'ctl\\x01\\x1b[2J', b'hi\\xff\\xfe', b'\\xc3('], 'a\"b')\n");
}

} // namespace
