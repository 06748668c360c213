#include "stub/util/console.h"

#include <cstdio>

namespace utilout {
namespace {

// Constant-initialised, so a sink set during another unit's start-up stays.
Sink g_sink = nullptr;

} // namespace

void Line(const std::string& text) {
    if (g_sink != nullptr) {
        g_sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Sink SetSink(Sink sink) {
    const Sink before = g_sink;
    g_sink = sink;
    return before;
}

} // namespace utilout
