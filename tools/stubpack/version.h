#pragma once
// The version `stubpack --version` prints; raised with each change of the
// command line or of the packages it writes.
namespace stubpack {

constexpr const char kVersion[] = "1.2.0";

} // namespace stubpack
