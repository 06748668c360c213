/*
 * Writes string values under the current Ascendo key, opened with full access in the view the
 * system kind picks. The publish path first creates the key when it is missing.
 */
#include "vetter/identity/ascendo.h"

#include "vetter/environment/os_kind.h"
#include "vetter/environment/registry_value.h"
#include "vetter/environment/registry_view.h"

#include "core/vetter/identity/board_id.h"
#include "core/vetter/products.h"

#include "win/handles.h"

#include <windows.h>

namespace vetter {

int WriteAscendoValue(const char* name, const std::string& text) {
    SystemKind s = CurrentSystemKind();
    if (!s.known || !name) return 1;
    win::RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, AscendoKeyPath(s), 0,
                      KEY_ALL_ACCESS | ViewAccess(AscendoView(s)), key.receive()) != ERROR_SUCCESS)
        return 1;
    // Text is cut to kAscendoValueMax-1 characters, and the size passed counts the terminator, so
    // "abc" is stored as 4 bytes.
    std::string value = text.substr(0, identity::kAscendoValueMax - 1);
    LONG rc = RegSetValueExA(key.get(), name, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    return rc == ERROR_SUCCESS ? 0 : 1;
}

void EnsureAscendoKey() {
    if (!AscendoKeyExists(AscendoKey::Current)) CreateAscendoKey(AscendoKey::Current);
}

int PublishAscendoValue(const char* name, const std::string& text) {
    EnsureAscendoKey();
    return WriteAscendoValue(name, text);
}

} // namespace vetter
