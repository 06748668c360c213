/*
 * Opens a part as a stdio file source; null when the file cannot be opened.
 */
#include "tools/stubpack/part_files.h"

namespace stubpack {

std::unique_ptr<package::ByteSource> StdPartFiles::Open(const std::string& path) {
    auto src = std::make_unique<package::StdFileSource>(path);
    if (!src->IsOpen()) return nullptr;
    return src;
}

} // namespace stubpack
