#pragma once
// A package split over disks: the first-disk stub and the part files.
#include "core/package/writer.h"

#include <string>

namespace package {

// The first-disk stub (header blocks, no payload), then part files: part 1 is
// a stub image with the header blocks and the first entries, later parts hold
// entries only (the extractor's block counter runs on across parts). The
// entries are written to a spool file first and then dealt out, so that no
// entry is split and every disk stays within its size.
bool BuildMultiDisk(const BuildOptions& opt, const std::string& outPath, BuildResult& result,
                    std::string& error);

} // namespace package
