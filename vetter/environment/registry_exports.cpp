// The registry exports: value readers under HKEY_LOCAL_MACHINE and the
// maker's Ascendo keys.
#include "vetter/api/exports.h"
#include "vetter/api/guard.h"
#include "vetter/environment/registry_value.h"
#include "vetter/environment/registry_view.h"

using vetter::AscendoKey;
using vetter::Guarded;

// The type parameter is not used: every value is read as it is stored.
int getRegistryValue(char* key, char* name, int, void* out, unsigned size) {
    return Guarded(
        1, [&] { return vetter::ReadHklmValue(key, name, out, size, vetter::View::Default); });
}

int getSubKeyValue(char* key, char* name, int, void* out, unsigned size) {
    return Guarded(1, [&] { return vetter::ReadAscendoViewValue(key, name, out, size); });
}

int getSubKeyValue_X64(char* key, char* name, int, void* out, unsigned size) {
    return Guarded(1, [&] { return vetter::ReadX64ViewValue(key, name, out, size); });
}

bool checkNVXkey() {
    return Guarded(false, [] { return vetter::AscendoKeyExists(AscendoKey::Current); });
}
// The create exports answer false when the key exists afterwards.
bool createNVXkey() {
    return Guarded(true, [] { return !vetter::CreateAscendoKey(AscendoKey::Current); });
}
bool checkKLRkey() {
    return Guarded(false, [] { return vetter::AscendoKeyExists(AscendoKey::Old); });
}
bool createKLRkey() {
    return Guarded(true, [] { return !vetter::CreateAscendoKey(AscendoKey::Old); });
}
