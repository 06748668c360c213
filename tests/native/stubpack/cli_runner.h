#pragma once
// Runs the stubpack tool built beside the test program.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace stubpacktest {

// The tool as built beside this test program.
inline std::string Stubpack() {
    namespace fs = std::filesystem;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "stubpack" /
            "stubpack")
        .string();
}

// Writes bytes to p, making its folders.
inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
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

// A command prefix that runs the tool as an unprivileged user when the tests
// run as root, so that a mode-000 file is unreadable to it as it is in CI.
inline std::string Unprivileged() {
    return geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
}

struct CliRun {
    int code;
    std::string out, err;
};

// stubpack with args after a prefix (environment, ulimit, user); standard
// output and standard error apart.
inline CliRun RunTool(const std::string& args, const std::string& prefix = "") {
    char tmpl[] = "/tmp/stubpack_err_XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    CliResult r = Shell(prefix + " " + Stubpack() + " " + args + " 2>'" + tmpl + "'");
    std::ifstream f(tmpl, std::ios::binary);
    std::string err((std::istreambuf_iterator<char>(f)), {});
    std::remove(tmpl);
    return {r.code, r.out, err};
}

// True when a sanitizer reported something in this text.
inline bool SanitizerReported(const std::string& err) {
    return err.find("Sanitizer") != std::string::npos ||
           err.find("runtime error:") != std::string::npos;
}

// The names in a folder.
inline std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

} // namespace stubpacktest
