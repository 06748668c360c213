#pragma once
// Runs the stubpack tool built beside the test program.
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace stubpacktest {

// The tool as built beside this test program.
inline std::string Stubpack() {
    namespace fs = std::filesystem;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "stubpack" /
            "stubpack")
        .string();
}

struct CliResult {
    int code;
    std::string out;
};

// Runs a shell command line; out holds what it wrote to standard output.
inline CliResult Shell(const std::string& cmd) {
    CliResult r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// stubpack with args; out holds standard output and standard error together.
inline CliResult Exec(const std::string& args) {
    return Shell(Stubpack() + " " + args + " 2>&1");
}

// stubpack with args, its standard error written to errFile.
inline CliResult ExecErrTo(const std::string& args, const std::string& errFile) {
    return Shell(Stubpack() + " " + args + " 2>'" + errFile + "'");
}

} // namespace stubpacktest
