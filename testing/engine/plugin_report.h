#pragma once
// The plug-in part of the stand-in: whether "Vetter.dll" lies beside the
// engine and, when asked through the environment, what its conditions answer
// for the given condition data, as the engine would ask them.
#include <string>

namespace engine {

// Record lines about the plug-in in `engineFolder` (with trailing backslash).
std::string PluginReport(const std::string& engineFolder);

} // namespace engine
