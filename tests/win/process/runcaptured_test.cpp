// Captured runs of console children: output and error text converted from
// the OEM code page, exit codes, large output, cancelling, start failures.
#include "stub/util/process.h"

#include "tests/win/process/probes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using procprobes::Hex;

// OEM to ANSI the long way round, through UTF-16.
std::string OemToAnsiViaWide(const std::string& oem) {
    // The buffer gets one UTF-16 unit per OEM byte; n is the count actually written, and it is
    // used from here on instead of the buffer size.
    std::wstring wide(oem.size(), L'\0');
    int n = MultiByteToWideChar(CP_OEMCP, 0, oem.data(), static_cast<int>(oem.size()), &wide[0],
                                static_cast<int>(wide.size()));
    // Two bytes per unit leave room for a double-byte ANSI page; the string is then cut to the m
    // bytes written.
    std::string out(static_cast<size_t>(n) * 2, '\0');
    int m = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, &out[0], static_cast<int>(out.size()),
                                nullptr, nullptr);
    out.resize(static_cast<size_t>(m));
    return out;
}

// The four results RunCaptured gives back through its out-parameters, gathered so each test reads
// one value.
struct Outcome {
    bool ok = false;
    std::string error, output;
    DWORD code = 0;
};

// Runs this same program in probe mode, always hidden: "--proc-probe=" plus the probe name, then
// its arguments; cb, user and waitAfter go straight to RunCaptured.
Outcome Captured(const std::string& probe, const std::string& args, CaptureCallback cb = nullptr,
                 void* user = nullptr, DWORD waitAfter = 0) {
    Outcome r;
    r.ok = RunCaptured(procprobes::SelfPath(), "--proc-probe=" + probe + " " + args, SW_HIDE, cb,
                       user, waitAfter, r.error, r.output, r.code);
    return r;
}

TEST(RunCaptured, OutputAndErrorArriveInTheAnsiCodePage) {
    // "Grüße" and "Öl" in code page 437 bytes; other OEM pages give other letters.
    const std::string out = "Gr\x81\xe1"
                            "e\r\nline 2\r\n";
    const std::string err = "\x99l failed";
    // If both pages map these bytes alike, the comparisons below would pass with no conversion at
    // all, so the test stops instead.
    ASSERT_NE(OemToAnsiViaWide(out), out) << "OEM and ANSI pages agree here; nothing to test";
    // Out, Err and Code tell the print probe what to write to each stream and which exit code to
    // end with.
    Outcome r = Captured("print", "/Out=" + Hex(out) + " /Err=" + Hex(err) + " /Code=0");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.output, OemToAnsiViaWide(out));
    EXPECT_EQ(r.error, OemToAnsiViaWide(err));
}

TEST(RunCaptured, ExitCodesDecideTheResult) {
    struct Case {
        DWORD code;
        bool ok;
    } cases[] = {{0, true},
                 {1, false},
                 {3, false},
                 {21, false},
                 {255, false},
                 // The still-active code as a real exit code ends the run too.
                 {259, false}};
    // Only exit code 0 gives ok; every other code, 259 included, gives false, while the code and
    // the output still come back as they were.
    for (const Case& c : cases) {
        Outcome r = Captured("print", "/Out=" + Hex("x") + " /Code=" + std::to_string(c.code));
        EXPECT_EQ(r.ok, c.ok) << c.code;
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.output, "x");
        EXPECT_EQ(r.error, "");
    }
}

// Wine gives the child normal priority whatever class it was created with,
// so only the start-up flags and show mode are checked.
TEST(RunCaptured, StartsHiddenWithPipedHandles) {
    Outcome r = Captured("startup", "");
    ASSERT_TRUE(r.ok) << r.error;
    // 0x141 combines STARTF_USESTDHANDLES (0x100), STARTF_FORCEOFFFEEDBACK (0x40) and
    // STARTF_USESHOWWINDOW (0x1); the last is what makes the show mode apply.
    EXPECT_EQ(r.output.substr(0, 6), "321 0 "); // 0x141, SW_HIDE
}

// What Collect has been given so far: all text in order, the number of calls, and whether to ask
// for a cancel on the first call.
struct Chunks {
    std::string all;
    int calls = 0;
    bool cancelAtFirst = false;
};
// Called by RunCaptured with each piece of text it reads; setting cancel asks RunCaptured to end
// the child.
void Collect(void* user, const std::string& text, bool& cancel) {
    Chunks& c = *static_cast<Chunks*>(user);
    c.all += text;
    ++c.calls;
    if (c.cancelAtFirst) cancel = true;
}

TEST(RunCaptured, LargeOutputIsReadAcrossPassesUntilDrained) {
    Chunks chunks;
    for (bool withCallback : {false, true}) {
        // Both passes share chunks, but only the second fills it, so its totals count one run:
        // 200000 output bytes plus 100000 error bytes make 300000.
        Outcome r = Captured("big", "/Bytes=200000", withCallback ? Collect : nullptr, &chunks);
        EXPECT_TRUE(r.ok);
        ASSERT_EQ(r.output.size(), 200000u);
        EXPECT_EQ(r.output.substr(0, 3), "abc");
        // The output repeats the alphabet, so byte i is 'a' + i % 26: 199999 % 26 is 7, giving
        // 'h'.
        EXPECT_EQ(r.output[199999], static_cast<char>('a' + 199999 % 26));
        EXPECT_EQ(r.error, std::string(100000, 'y'));
        if (withCallback) {
            EXPECT_EQ(chunks.all.size(), 300000u);
            EXPECT_GE(chunks.calls, 10); // no read takes more than 30000 bytes
        }
    }
}

TEST(RunCaptured, TheCallbackEndsAChildThatWouldRunForever) {
    Chunks chunks;
    chunks.cancelAtFirst = true;
    const DWORD start = GetTickCount();
    Outcome r = Captured("forever", "", Collect, &chunks);
    // The 20 s bound shows that the cancel ended the child; without it the probe would keep
    // running.
    EXPECT_LT(GetTickCount() - start, 20000u);
    EXPECT_FALSE(r.ok);
    // A cancelled child gives ok false and code 255, and only the text read before the cancel is
    // kept.
    EXPECT_EQ(r.code, 255u);
    EXPECT_EQ(r.output, "started\r\n");
    EXPECT_EQ(chunks.all, "started\r\n");
}

TEST(RunCaptured, ALimitEndsAChildThatWouldRunForeverWithoutACallback) {
    std::string error, output;
    DWORD code = 0;
    const DWORD start = GetTickCount();
    EXPECT_FALSE(RunCaptured(procprobes::SelfPath(), "--proc-probe=forever", SW_HIDE, nullptr,
                             nullptr, 0, error, output, code, 1500));
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 1400u);
    EXPECT_LT(took, 10000u);
    EXPECT_EQ(code, 255u);
    EXPECT_EQ(output, "started\r\n");
}

TEST(RunCaptured, WaitsTheTimeAfterTheChildEnded) {
    const DWORD start = GetTickCount();
    // waitAfter is 700 ms, so the call must not return sooner than that after the child ends; 650
    // leaves room for GetTickCount's coarse steps.
    Outcome r = Captured("print", "/Out=" + Hex("done") + " /Code=0", nullptr, nullptr, 700);
    EXPECT_GE(GetTickCount() - start, 650u);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.output, "done");
}

TEST(RunCaptured, AProgramThatCannotStartGivesCode21AndAText) {
    Chunks chunks;
    std::string error, output = "old";
    DWORD code = 0;
    const std::string program = "C:\\no such folder\\missing.exe";
    // A start failure empties output, sets code 21 and puts the quoted program, its arguments and
    // " --- " before the system's message in error; the callback gets that same text plus CRLF.
    EXPECT_FALSE(RunCaptured(program, "/a", SW_HIDE, Collect, &chunks, 0, error, output, code));
    EXPECT_EQ(code, 21u);
    EXPECT_EQ(output, "");
    const std::string head = "\"C:\\no such folder\\missing.exe\" /a --- ";
    ASSERT_GT(error.size(), head.size());
    EXPECT_EQ(error.substr(0, head.size()), head);
    EXPECT_EQ(chunks.all, error + "\r\n");

    // 33000 characters are more than CreateProcess accepts (32767), and this case gets a fixed
    // message instead of the system's, still with code 21.
    const std::string longParameters(33000, 'p');
    EXPECT_FALSE(RunCaptured(procprobes::SelfPath(), longParameters, SW_HIDE, nullptr, nullptr, 0,
                             error, output, code));
    EXPECT_EQ(code, 21u);
    EXPECT_EQ(error, "Command line is too long");
}

} // namespace
