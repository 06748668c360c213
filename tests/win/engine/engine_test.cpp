#include "testing/engine/engine.h"

#include "core/util/ksub.h"
#include "core/util/text.h"
#include "tests/support/wine_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// exitCode stays -1 and record stays empty when the process could not be started.
struct Outcome {
    long exitCode = -1;
    std::map<std::string, std::string> record;
};

// The stub starts the engine from the folder it unpacked it to.
std::string EngineIn(const testsupport::TempDir& folder) {
    const std::string copy = folder.file("Engine.exe");
    // FALSE overwrites an earlier copy, so runs in the same folder reuse it; the result is not
    // checked.
    CopyFileA((testsupport::DistDir() + "\\Engine.exe").c_str(), copy.c_str(), FALSE);
    return copy;
}

// Starts the stand-in with `args` in `folder`; `whileRunning` is called
// until it has ended.
Outcome RunEngine(const testsupport::TempDir& folder, const std::string& args, const Env& env,
                  int show, bool useShow, const std::function<void()>& whileRunning = nullptr) {
    Outcome o;
    const std::string recordPath = folder.file("record.txt");
    // Without this, a run that writes no record would show the previous run's values.
    DeleteFileA(recordPath.c_str());
    Env all = env;
    // Set last, so this path wins over any earlier entry with the same name.
    all.push_back({engine::kRecordVar, recordPath});
    for (const auto& e : all)
        SetEnvironmentVariableA(e.first.c_str(), e.second.c_str());

    // The path is unquoted; the CommandLine test expects exactly this string back.
    std::string cl = EngineIn(folder) + " " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    // When useShow is false, dwFlags stays 0 and the engine gets no show state, which it records
    // as "none".
    if (useShow) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = WORD(show);
    }
    PROCESS_INFORMATION pi = {};
    // CreateProcessA may write into the command line, so it gets the string's own buffer; the
    // folder becomes the engine's current directory.
    const BOOL started = CreateProcessA(nullptr, &cl[0], nullptr, nullptr, FALSE, 0, nullptr,
                                        folder.path().c_str(), &si, &pi);
    // The child copied the environment when it was created, so the variables are cleared even when
    // the start failed.
    for (const auto& e : all)
        SetEnvironmentVariableA(e.first.c_str(), nullptr);
    if (!started) return o;
    // whileRunning runs after each 20 ms time-out, about 50 times a second, until the process
    // ends.
    while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT)
        if (whileRunning) whileRunning();
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    o.exitCode = long(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    std::string text = testsupport::ReadWholeFile(recordPath);
    size_t p = 0;
    // Splits on CRLF and then on the first '=': "A=1\r\nB=x=y" gives A→"1" and B→"x=y". Lines
    // without '=' are skipped. After a last line without CRLF, p becomes size+2 and the loop ends.
    while (p < text.size()) {
        size_t e = text.find("\r\n", p);
        if (e == std::string::npos) e = text.size();
        const std::string line = text.substr(p, e - p);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) o.record[line.substr(0, eq)] = line.substr(eq + 1);
        p = e + 2;
    }
    return o;
}

std::string AtomName(const std::string& token) {
    return engine::kAtomPrefix + token;
}
std::string DialogClass(const std::string& token) {
    return engine::kDialogClassPrefix + token;
}

TEST(EngineStandIn, RecordsWhatItGotDeletesTheAtomAndExitsWithTheCode) {
    testsupport::TempDir dir;
    const std::string token = "_4242";
    // The atom must exist before the run for the engine to find and delete it.
    ASSERT_NE(GlobalAddAtomA(AtomName(token).c_str()), 0);
    const std::string args = "/s /v=1 /TH_ID=" + token + " /OriginExe=\"Z:\\some dir\\setup.exe\"";
    Outcome o = RunEngine(dir, args, {{engine::kExitCodeVar, "3010"}}, SW_HIDE, true);

    EXPECT_EQ(o.exitCode, 3010);
    EXPECT_EQ(o.record["CommandLine"], dir.file("Engine.exe") + " " + args);
    EXPECT_TRUE(SameText(o.record["CurrentFolder"], dir.path())) << o.record["CurrentFolder"];
    EXPECT_EQ(o.record["ShowWindow"], std::to_string(SW_HIDE));
    EXPECT_EQ(o.record["ThreadToken"], token);
    EXPECT_EQ(o.record["OriginExe"], "Z:\\some dir\\setup.exe");
    EXPECT_EQ(o.record["AtomFound"], "TRUE");
    EXPECT_EQ(o.record["AtomDeleted"], "TRUE");
    EXPECT_EQ(o.record["Plugin"], "absent");
    EXPECT_EQ(o.record["ExitCode"], "3010");
    EXPECT_EQ(GlobalFindAtomA(AtomName(token).c_str()), 0);

    // A two-byte "MZ" file counts as a present plugin. Without condition data it is not called;
    // with condition data, even empty, loading it fails.
    ASSERT_TRUE(testsupport::WriteWholeFile(dir.file("Vetter.dll"), "MZ"));
    o = RunEngine(dir, "/TH_ID=_4243", {}, SW_HIDE, true);
    EXPECT_EQ(o.record["Plugin"], "present, not called");
    // A file that is no DLL cannot be asked.
    o = RunEngine(dir, "/TH_ID=_4244", {{engine::kConditionsVar, ""}}, SW_HIDE, true);
    EXPECT_EQ(o.record["Plugin"].rfind("present, cannot load", 0), 0u) << o.record["Plugin"];
}

TEST(EngineStandIn, AsksThePluginsConditionsWhenGivenConditionData) {
    testsupport::TempDir dir;
    for (const char* dll : {"Vetter.dll", "HwProbe.dll"})
        ASSERT_TRUE(
            CopyFileA((testsupport::DistDir() + "\\" + dll).c_str(), dir.file(dll).c_str(), FALSE))
            << dll;
    Outcome o = RunEngine(dir, "/TH_ID=_4245", {{engine::kConditionsVar, "winminver=\"99.0\""}},
                          SW_HIDE, true);
    EXPECT_EQ(o.record["Plugin"].rfind("loaded, version ", 0), 0u) << o.record["Plugin"];
    EXPECT_EQ(o.record["Condition_0"].rfind("Valid System ? -> ", 0), 0u)
        << o.record["Condition_0"];
    // No Windows is version 99 or later.
    EXPECT_EQ(o.record["Condition_4"], "Valid Windows ? -> 0");
}

TEST(EngineStandIn, HonoursItsControls) {
    testsupport::TempDir dir;
    struct {
        const char* what;
        bool addAtom;
        Env env;
        int show;
        bool useShow;
        const char* found;
        const char* deleted;
        bool atomRemains;
        long exitCode;
        const char* showText;
    } cases[] = {
        {"keeps the atom when told",
         true,
         {{engine::kKeepAtomVar, "1"}},
         SW_SHOW,
         true,
         "TRUE",
         "FALSE",
         true,
         0,
         "5"},
        {"no atom to find",
         false,
         {{engine::kExitCodeVar, "7"}},
         SW_SHOW,
         true,
         "FALSE",
         "FALSE",
         false,
         7,
         "5"},
        {"no show state given", true, {}, 0, false, "TRUE", "TRUE", false, 0, "none"},
    };
    // n gives each case its own token (_771, _772, _773), so no atom carries over between cases.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string token = "_77" + std::to_string(++n);
        if (c.addAtom) {
            ASSERT_NE(GlobalAddAtomA(AtomName(token).c_str()), 0);
        }
        Outcome o = RunEngine(dir, "/TH_ID=" + token, c.env, c.show, c.useShow);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_EQ(o.record["AtomFound"], c.found);
        EXPECT_EQ(o.record["AtomDeleted"], c.deleted);
        EXPECT_EQ(o.record["ShowWindow"], c.showText);
        const ATOM left = GlobalFindAtomA(AtomName(token).c_str());
        EXPECT_EQ(left != 0, c.atomRemains);
        // Deleting the atom keeps a kept one from leaking out of the test.
        if (left) GlobalDeleteAtom(left);
    }
}

TEST(EngineStandIn, DialogWindowWhileRunningAndAfterItsExit) {
    testsupport::TempDir dir;
    const std::string token = "_9001";
    bool seenWhileRunning = false;
    const DWORD start = GetTickCount();
    Outcome o =
        RunEngine(dir, "/TH_ID=" + token, {{engine::kDialogMsVar, "1200"}}, SW_HIDE, true, [&] {
            if (FindWindowA(DialogClass(token).c_str(), nullptr)) seenWhileRunning = true;
        });
    // A 1200 ms dialog keeps the engine alive; the 1100 ms lower bound leaves room for tick
    // resolution.
    EXPECT_GE(GetTickCount() - start, 1100u);
    EXPECT_TRUE(seenWhileRunning);
    EXPECT_EQ(o.record["DialogMs"], "1200");
    EXPECT_EQ(FindWindowA(DialogClass(token).c_str(), nullptr), nullptr);

    const std::string token2 = "_9002";
    o = RunEngine(dir, "/TH_ID=" + token2, {{engine::kLingerMsVar, "1500"}}, SW_HIDE, true);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.record["LingerStarted"], "TRUE");
    // With linger set, the dialog outlives the process; the loop then gives it up to 10 s to go.
    EXPECT_NE(FindWindowA(DialogClass(token2).c_str(), nullptr), nullptr);
    const DWORD waitStart = GetTickCount();
    while (FindWindowA(DialogClass(token2).c_str(), nullptr) && GetTickCount() - waitStart < 10000)
        Sleep(50);
    EXPECT_EQ(FindWindowA(DialogClass(token2).c_str(), nullptr), nullptr);
}

} // namespace
