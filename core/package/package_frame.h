#pragma once
// What frames the entries in every file the writer makes: the stub image it
// starts from, the header blocks before the entries and the trailer after
// them, with the end pointer and the check value.
#include "core/package/format.h"
#include "core/package/out_file.h"
#include "core/package/writer.h"

#include <string>

namespace package {

// The language, parameter and (when there is one) download block, each with its length.
std::string HeaderBlocks(const BuildOptions& opt);
// The caller's trailer with block count, file count, magic, size and space values filled in.
PackageTrailer BaseTrailer(const BuildOptions& opt);
// Writes the trailer at out's position and the end pointer into the image,
// then fills in the check value. The file must hold an image at 0 when
// hasImage is set.
bool FinishFile(OutFile& out, PackageTrailer t, bool hasImage, std::string& error);
// A stub image with "PE" at 256 and no package end pointer yet.
bool CheckImage(const std::string& image, std::string& error);

} // namespace package
