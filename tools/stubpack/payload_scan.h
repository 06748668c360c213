#pragma once
// Reading the payload folder into the files to pack, with the rules that keep
// a package extractable on Windows: names it can store, no two paths that
// Windows would take for one, symlinks only where they cannot escape or loop.
#include "core/package/writer.h"

#include <string>
#include <vector>

namespace stubpack {

struct ScanOptions {
    bool dotFiles = false;             // names starting with "." (skipped otherwise)
    std::vector<std::string> excludes; // glob patterns, see glob.h
};

// Every file below dir, sorted by stored name. A link to a file is packed
// with its target's content; a link to a folder is followed when the folder
// lies inside dir and is not one the link is in. The error names the path.
bool ScanPayload(const std::string& dir, const ScanOptions& options,
                 std::vector<package::PayloadFile>& files, std::string& error);

// The first two stored names that Windows would take for one path: equal but
// for case, or a file and a folder of one name. False when there are none.
bool FindNameClash(const std::vector<std::string>& storedNames, std::string& first,
                   std::string& second, bool& fileAgainstFolder);

} // namespace stubpack
