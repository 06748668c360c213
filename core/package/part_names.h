#pragma once
// Names of the part files of a multi-disk set and the most parts a set has.
#include <string>

namespace package {

// Part files are named ".001" to ".999"; a four-digit suffix is never read or written.
constexpr int kMaxParts = 999;

// The base name for part files: the path without a final ".001".
std::string PartBaseName(const std::string& path);
// base + ".001", ".002", ... for n = 1, 2, ...
std::string NthPartName(const std::string& base, int n);

} // namespace package
