// The build file parser reads a file from the repository of whoever runs the
// build: any bytes give entries or a line-numbered error, never a crash.
#include "core/package/build_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<package::BuildFileEntry> entries;
    std::string error;
    if (package::ParseBuildFile(text, entries, error)) {
        // What reaches the option reader: a plain option name, a one-line value.
        for (const package::BuildFileEntry& e : entries) {
            if (e.key.empty() || e.key[0] == '-' || e.line <= 0) __builtin_trap();
            for (char c : e.key)
                if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
                    __builtin_trap();
            if (e.value.find_first_of(std::string("\n\0", 2)) != std::string::npos)
                __builtin_trap();
        }
    } else if (error.compare(0, 5, "line ") != 0) {
        __builtin_trap();
    }
    return 0;
}
