#pragma once
// Console lines of the utility layer. They go to the C runtime's standard
// output unless a sink is set: the debug channel sets itself as the sink, so
// in the stub these lines reach the viewer with everything else.
#include <string>

namespace utilout {
using Sink = void (*)(const std::string& line);
void Line(const std::string& text);
// Null restores the C runtime's standard output; returns the sink before.
Sink SetSink(Sink sink);
} // namespace utilout
