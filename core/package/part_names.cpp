/*
 * Part file names are a base path plus a three-digit suffix; stripping a final ".001" lets the
 * package or its first part give the same base.
 */
#include "core/package/part_names.h"

#include <cstdio>

namespace package {

std::string PartBaseName(const std::string& path) {
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".001") == 0)
        return path.substr(0, path.size() - 4);
    return path;
}

std::string NthPartName(const std::string& base, int n) {
    char suffix[16];
    // %03d pads to three digits: n = 7 gives ".007", and n up to kMaxParts stays at three.
    std::snprintf(suffix, sizeof suffix, ".%03d", n);
    return base + suffix;
}

} // namespace package
