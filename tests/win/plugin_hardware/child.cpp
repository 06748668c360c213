/*
 * Runs this same test program again as a child, limited to ChildProcess.Run, with the case name
 * and its argument passed in V2_CHILD and V2_CHILD_ARG. The child inherits both variables, and the
 * parent clears them again after the wait. RunCapturing sends the child's standard output to a
 * file in a temporary folder and reads it back. RunChildCapturing then drops everything up to the
 * marker, so gtest's own banner is left out. In the child, ChildProcess.Run calls the named export
 * and ends the process with _Exit, so the exit code is either the plug-in's or kChildReturned.
 */
#include "tests/win/plugin_hardware/child.h"

#include "tests/win/plugin_hardware/plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace v2 {

namespace {
// Printed by the child just before the plug-in writes; it separates gtest's output from the
// plug-in's.
constexpr const char kOutputMarker[] = "--- plug-in output ---\n";
} // namespace

// The variables are set in this process before the start so the child inherits them. They are
// cleared afterwards so that ChildProcess.Run, when it runs in this process, skips.
long RunChild(const std::string& caseName, const std::string& argument) {
    SetEnvironmentVariableA("V2_CHILD", caseName.c_str());
    SetEnvironmentVariableA("V2_CHILD_ARG", argument.c_str());
    long code = testsupport::RunAndWait("\"" + testsupport::OwnPath() +
                                        "\" --gtest_filter=ChildProcess.Run");
    SetEnvironmentVariableA("V2_CHILD", nullptr);
    SetEnvironmentVariableA("V2_CHILD_ARG", nullptr);
    return code;
}

long RunCapturing(const std::string& commandLine, std::string* output) {
    testsupport::TempDir dir;
    std::string file = dir.file("stdout.txt");
    // An inheritable handle, together with TRUE for inheriting handles in CreateProcessA, lets the
    // child write into the file.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return -1;
    // CreateProcessA may write into its command-line buffer, so it gets a modifiable copy.
    std::string cmd = commandLine;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    long code = -1;
    if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        DWORD exit = 0;
        // A child that has not ended within 60 seconds, or whose exit code cannot be read, is
        // terminated, and the result stays -1.
        if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(pi.hProcess, &exit))
            code = long(exit);
        else
            TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // This process's write handle is closed before the file is read back.
    CloseHandle(out);
    *output = testsupport::ReadWholeFile(file);
    // Standard output in text mode: line ends arrive as CR LF.
    output->erase(std::remove(output->begin(), output->end(), '\r'), output->end());
    return code;
}

long RunChildCapturing(const std::string& caseName, const std::string& argument,
                       std::string* output) {
    SetEnvironmentVariableA("V2_CHILD", caseName.c_str());
    SetEnvironmentVariableA("V2_CHILD_ARG", argument.c_str());
    long code =
        RunCapturing("\"" + testsupport::OwnPath() + "\" --gtest_filter=ChildProcess.Run", output);
    SetEnvironmentVariableA("V2_CHILD", nullptr);
    SetEnvironmentVariableA("V2_CHILD_ARG", nullptr);
    size_t marker = output->find(kOutputMarker);
    // Without the marker the whole output is kept; with it, the marker and everything before it
    // are removed.
    output->erase(0, marker == std::string::npos ? 0 : marker + std::strlen(kOutputMarker));
    return code;
}

namespace {

// Returns an empty string when the variable is unset or empty, or when it does not fit in 1024
// bytes, because GetEnvironmentVariableA then returns the size it needs.
std::string EnvText(const char* name) {
    char value[1024];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// The child's cases. Each ends the process itself when the plug-in does not.
constexpr int kChildReturned = 200;

// In a normal run V2_CHILD is unset, so this case skips.
TEST(ChildProcess, Run) {
    std::string which = EnvText("V2_CHILD");
    if (which.empty()) GTEST_SKIP() << "runs only as a child of another case";
    std::string arg = EnvText("V2_CHILD_ARG");
    if (which == "fcconfig") {
        using Fn = int (*)(char*);
        Export<Fn>("?Read_FC_Config_File@@YAHPAD@Z")(&arg[0]);
    } else if (which == "string2int") {
        using Fn = int (*)(char*, int);
        Export<Fn>("?string2int@@YAHPADH@Z")(&arg[0], 16);
    } else if (which == "bitlocker") {
        std::fputs(kOutputMarker, stdout);
        std::fflush(stdout);
        int r = Export<int (*)()>("?CheckBitLocker@@YAHXZ")();
        std::fflush(stdout);
        // Ends at once with the plug-in's result; stdout is flushed first, because _Exit does not
        // flush streams.
        std::_Exit(r);
    }
    std::fflush(stdout);
    // Reached when the export returned, or when the case name is unknown; 200 tells the parent
    // that the plug-in did not end the process.
    std::_Exit(kChildReturned);
}

} // namespace

} // namespace v2
