/*
 * Reports the plug-in beside the engine in three stages: "absent" when the DLL file is missing,
 * "present, not called" when the conditions variable is unset, else it loads the DLL and adds a
 * version line and one Condition_<index> line per answer.
 */
#include "testing/engine/plugin_report.h"

#include "testing/engine/engine.h"
#include "tools/vetcheck/vetter_client.h"

#include <windows.h>

#include <optional>

namespace engine {

std::string PluginReport(const std::string& engineFolder) {
    const std::string dll = engineFolder + "Vetter.dll";
    if (GetFileAttributesA(dll.c_str()) == INVALID_FILE_ATTRIBUTES)
        return RecordLine("Plugin", "absent");
    const std::optional<std::string> data = EnvValue(kConditionsVar);
    // An empty value still leads to calls; only an unset variable stops here.
    if (!data) return RecordLine("Plugin", "present, not called");

    vetcheck::VetterClient plugin;
    if (!plugin.Load(dll)) return RecordLine("Plugin", "present, " + plugin.error());
    std::string lines = RecordLine("Plugin", "loaded, version " + std::to_string(plugin.Version()));
    for (const vetcheck::NamedAnswer& a : plugin.AllConditions(*data))
        lines += RecordLine("Condition_" + std::to_string(a.index),
                            a.name + " -> " + std::to_string(a.answer));
    return lines;
}

} // namespace engine
