#pragma once
// The build file of stubpack (`stubpack build --config release.ini`): the
// build options as "key = value" lines, so that a release is one reviewed
// file. Keys are option names without the leading "--"; a key may repeat.
#include <string>
#include <vector>

namespace package {

struct BuildFileEntry {
    std::string key, value;
    int line = 0;
};

// Lines are "key = value", blank, or comments starting with "#" or ";"; a
// "[build]" section header may come first. Values may be quoted with "...".
// False with "line N: reason" in error for anything else.
bool ParseBuildFile(const std::string& text, std::vector<BuildFileEntry>& out, std::string& error);

} // namespace package
