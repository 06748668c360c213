#pragma once
// `stubpack inspect --json`: what inspect shows, as one JSON object for
// scripts (release pipelines, dashboards).
#include <string>

namespace stubpack {

// Prints the object for the package at path on stdout; the exit code (1 when
// the file is not a package or is damaged, the object still printed).
int InspectJson(const std::string& path);

} // namespace stubpack
