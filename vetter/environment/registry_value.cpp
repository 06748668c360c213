/*
 * Reads values and opens or creates keys under HKEY_LOCAL_MACHINE in the registry view the caller
 * passes. ViewAccess turns that view into the WOW64 flag that both ReadHklmValue and OpenHklmKey
 * add to full access. ReadHklmValue finds a value by enumerating the key's values and comparing
 * names, not by a direct query.
 */
#include "vetter/environment/registry_value.h"

#include "win/handles.h"

#include <cstring>

namespace vetter {

REGSAM ViewAccess(View view) {
    switch (view) {
    case View::Wow32:
        return KEY_WOW64_32KEY;
    case View::Wow64:
        return KEY_WOW64_64KEY;
    default:
        return 0;
    }
}

// Values are enumerated through 256-byte name and data buffers; an entry
// that does not fit is skipped. Names compare case-sensitively.
int ReadHklmValue(const char* keyPath, const char* name, void* out, unsigned size, View view) {
    if (!keyPath || !name) return 1;
    win::RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS | ViewAccess(view),
                      key.receive()) != ERROR_SUCCESS)
        return 1;
    for (DWORD index = 0;; ++index) {
        char valueName[256];
        BYTE data[256];
        DWORD nameLen = sizeof valueName;
        DWORD dataLen = sizeof data;
        LONG rc =
            RegEnumValueA(key.get(), index, valueName, &nameLen, nullptr, nullptr, data, &dataLen);
        // ERROR_MORE_DATA means the name or data exceeded its 256-byte buffer; that entry is
        // passed over.
        if (rc == ERROR_MORE_DATA) continue;
        // Any other failure ends the walk instead of probing indexes for ever.
        if (rc != ERROR_SUCCESS) return 1;
        if (std::strcmp(valueName, name) != 0) continue;
        // Copies the smaller of size and the data length. For example, size 4 with a 10-byte
        // string gives 4 bytes and no terminator.
        if (out) std::memcpy(out, data, size < dataLen ? size : dataLen);
        return 0;
    }
}

bool OpenHklmKey(const char* keyPath, View view, bool create) {
    win::RegKey key;
    // RegCreateKeyExA also opens an existing key, so create succeeds whether or not the key was
    // there.
    if (create) {
        DWORD disposition = 0;
        char noClass[] = "";
        return RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, noClass, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS | ViewAccess(view), nullptr, key.receive(),
                               &disposition) == ERROR_SUCCESS;
    }
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS | ViewAccess(view),
                         key.receive()) == ERROR_SUCCESS;
}

} // namespace vetter
