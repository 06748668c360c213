#include "testing/engine/plugin_report.h"

#include "testing/engine/engine.h"
#include "tools/vetcheck/vetter_client.h"

#include <windows.h>

#include <vector>

namespace engine {

namespace {

// Set and possibly empty, told apart from unset.
bool ConditionData(std::string& data) {
    SetLastError(0);
    DWORD n = GetEnvironmentVariableA(kConditionsVar, nullptr, 0);
    if (n == 0) return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    std::vector<char> buffer(n);
    n = GetEnvironmentVariableA(kConditionsVar, buffer.data(), DWORD(buffer.size()));
    data.assign(buffer.data(), n < buffer.size() ? n : 0);
    return true;
}

} // namespace

std::string PluginReport(const std::string& engineFolder) {
    const std::string dll = engineFolder + "Vetter.dll";
    if (GetFileAttributesA(dll.c_str()) == INVALID_FILE_ATTRIBUTES)
        return RecordLine("Plugin", "absent");
    std::string data;
    if (!ConditionData(data)) return RecordLine("Plugin", "present, not called");

    vetcheck::VetterClient plugin;
    if (!plugin.Load(dll)) return RecordLine("Plugin", "present, " + plugin.error());
    std::string lines = RecordLine("Plugin", "loaded, version " + std::to_string(plugin.Version()));
    for (const vetcheck::NamedAnswer& a : plugin.AllConditions(data))
        lines += RecordLine("Condition_" + std::to_string(a.index),
                            a.name + " -> " + std::to_string(a.answer));
    return lines;
}

} // namespace engine
