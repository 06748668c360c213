#pragma once
// The --exclude patterns: shell-style globs over payload paths.
#include <string>
#include <vector>

namespace stubpack {

// "*" matches within one path component, "**" across components, "?" one
// character other than "/", "[abc]", "[a-z]" and "[!abc]" one of (or none
// of) a set. The whole text must match.
bool GlobMatch(const std::string& pattern, const std::string& text);

// A pattern without "/" is tried on the last component of the relative path
// (at any depth), a pattern with "/" on the whole path ("/" separated, a
// leading "/" ignored).
bool IsExcluded(const std::vector<std::string>& patterns, const std::string& relPath);

} // namespace stubpack
