#pragma once
// `stubpack build --config FILE`: the build file's options become defaults of
// the command line, which overrides them.
#include "tools/stubpack/args.h"

#include <string>

namespace stubpack {

// Reads the build file named by --config (if any) into args. Paths in it are
// taken relative to the file's folder. False with a message naming the file
// and line; usage is set when the file names an unknown option.
bool LoadBuildConfig(Args& args, std::string& error, bool& usage);

} // namespace stubpack
