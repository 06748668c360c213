#pragma once
// Where `stubpack build` takes the stub from when --stub is not given: beside
// the stubpack executable (an installed or shipped pair), else the dist/
// folder of the repository the executable was built in. Never the current
// folder: a build must not depend on where it is started.
#include <string>
#include <vector>

namespace stubpack {

// The stub's path; false with the places tried in tried.
bool FindDefaultStub(std::string& path, std::vector<std::string>& tried);

} // namespace stubpack
