/*
 * Sets up, for the life of one object, each piece of machine state the plug-in reads, and undoes
 * it in the destructor: an INI of hardware answers named through HWPROBE_INI, a system-ID text
 * file in the plug-in's folder, two Ascendo registry values and the MiniNT key. The files go into
 * Plugin::Get().folder(), so building any of these objects first creates the Plugin singleton and
 * loads the DLL. The Ascendo helpers walk both registry views in kViews: reads take the first view
 * that holds a string, and writes go to every view that can be created.
 */
#include "tests/win/plugin_hardware/machine.h"

#include "tests/support/wine_test_support.h"
#include "tests/win/plugin_hardware/plugin.h"

namespace v2 {

namespace {

const char kAscendo[] = "SOFTWARE\\Morwick\\Vigilon Suite\\Ascendo";
const char kMiniNt[] = "SYSTEM\\CurrentControlSet\\Control\\MiniNT";
// The two places the plug-in may choose, by Windows version and bitness.
const REGSAM kViews[] = {0, KEY_WOW64_32KEY};

} // namespace

Hardware::Hardware(const std::string& ini) {
    // Every Hardware object uses this same path, so two alive at once share one file: the later
    // contents win, and destroying either one deletes it.
    path_ = Plugin::Get().folder() + "\\hardware.ini";
    testsupport::WriteWholeFile(path_, ini);
    // Only this process's environment changes, and the DLLs loaded into this process see it.
    SetEnvironmentVariableA("HWPROBE_INI", path_.c_str());
}

Hardware::~Hardware() {
    // An INI that does not exist: every selector fails.
    SetEnvironmentVariableA("HWPROBE_INI", (path_ + ".none").c_str());
    DeleteFileA(path_.c_str());
}

SystemIdFile::SystemIdFile(const std::string& text) {
    testsupport::WriteWholeFile(Plugin::Get().folder() + "\\System_Ids_2_Abstract_Ids.txt", text);
}

SystemIdFile::~SystemIdFile() {
    DeleteFileA((Plugin::Get().folder() + "\\System_Ids_2_Abstract_Ids.txt").c_str());
}

// The default view is tried first, then the 32-bit view. A view whose key will not open, or whose
// value is missing or not REG_SZ, falls through to the next one.
std::string AscendoValues::Read(const char* name) {
    for (REGSAM view : kViews) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAscendo, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
            continue;
        char data[1024] = {};
        // One byte is held back so that a value stored without a terminating zero still ends as a
        // C string in the zero-filled buffer. A longer value fails the query, and that view is
        // skipped.
        DWORD size = sizeof data - 1, type = 0;
        LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        if (rc == ERROR_SUCCESS && type == REG_SZ) return data;
    }
    return "<none>";
}

// Creates the key in each view as needed. Returns true when at least one view took the value.
bool AscendoValues::Write(const char* name, const std::string& text) {
    bool any = false;
    for (REGSAM view : kViews) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAscendo, 0, nullptr, 0, KEY_ALL_ACCESS | view,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            continue;
        // The length counts the terminating zero, which REG_SZ data carries.
        any |= RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              DWORD(text.size() + 1)) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    return any;
}

void AscendoValues::Clear() {
    for (REGSAM view : kViews) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAscendo, 0, KEY_ALL_ACCESS | view, &key) !=
            ERROR_SUCCESS)
            continue;
        // Only these two names are removed; the key and its other values stay.
        RegDeleteValueA(key, "Chassis");
        RegDeleteValueA(key, "systemBoard");
        RegCloseKey(key);
    }
}

// Only the default view's key is made, and a failure to create it is not reported.
WinPeKey::WinPeKey() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMiniNt, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
}

WinPeKey::~WinPeKey() {
    // Removes the key even if it existed before construction. It fails while the key has subkeys.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kMiniNt);
}

} // namespace v2
