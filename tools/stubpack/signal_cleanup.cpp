#include "tools/stubpack/signal_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace stubpack {

namespace {

constexpr int kSlots = 4;
constexpr size_t kPathMax = 4096;
// Plain arrays: the handler may only touch memory that is never reallocated.
char g_bases[kSlots][kPathMax];
std::atomic<bool> g_used[kSlots];

int RemoveFile(const char* path) {
#ifdef _WIN32
    return _unlink(path);
#else
    return unlink(path);
#endif
}

// base + suffix into out, without library calls that are unsafe in a handler.
void Join(char* out, const char* base, const char* suffix) {
    size_t n = 0;
    for (; base[n] && n < kPathMax - 16; ++n)
        out[n] = base[n];
    for (size_t i = 0; suffix[i]; ++i)
        out[n++] = suffix[i];
    out[n] = 0;
}

void RemoveStagedFiles() {
    char path[kPathMax];
    for (int s = 0; s < kSlots; ++s) {
        if (!g_used[s]) continue;
        for (const char* suffix : {"", ".spool", ".signing", ".pass", ".ca"}) {
            Join(path, g_bases[s], suffix);
            RemoveFile(path);
        }
        for (int n = 1; n <= 999; ++n) {
            char part[5] = {'.', char('0' + n / 100), char('0' + n / 10 % 10), char('0' + n % 10),
                            0};
            Join(path, g_bases[s], part);
            if (RemoveFile(path) != 0) break;
        }
    }
}

extern "C" void OnSignal(int sig) {
    RemoveStagedFiles();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

void InstallSignalCleanup() {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
#ifndef _WIN32
    std::signal(SIGHUP, OnSignal);
    // A file-size limit then fails the write with EFBIG, reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void AddStagedBase(const std::string& base) {
    if (base.size() + 16 >= kPathMax) return;
    for (int s = 0; s < kSlots; ++s)
        if (!g_used[s]) {
            std::memcpy(g_bases[s], base.c_str(), base.size() + 1);
            g_used[s] = true;
            return;
        }
}

void RemoveStagedBase(const std::string& base) {
    for (int s = 0; s < kSlots; ++s)
        if (g_used[s] && base == g_bases[s]) g_used[s] = false;
}

} // namespace stubpack
