/*
 * Picks the registry view for the Ascendo keys and for 64-bit reads from the current system kind.
 * Every read or key open fails at once when that kind is unknown. The two key helpers differ only
 * in whether the open may create the key.
 */
#include "vetter/environment/registry_view.h"

#include "vetter/environment/os_kind.h"
#include "vetter/environment/registry_value.h"

#include "core/vetter/products.h"

namespace vetter {

namespace {

const char* AscendoKeyPathOf(AscendoKey which, const SystemKind& s) {
    // Only Old takes the old path; Current takes AscendoKeyPath.
    return which == AscendoKey::Old ? OldAscendoKeyPath(s) : AscendoKeyPath(s);
}

bool OpenAscendoKey(AscendoKey which, bool create) {
    SystemKind s = CurrentSystemKind();
    if (!s.known) return false;
    return OpenHklmKey(AscendoKeyPathOf(which, s), AscendoView(s), create);
}

} // namespace

int ReadAscendoViewValue(const char* keyPath, const char* name, void* out, unsigned size) {
    SystemKind s = CurrentSystemKind();
    if (!s.known) return 1;
    return ReadHklmValue(keyPath, name, out, size, AscendoView(s));
}

int ReadX64ViewValue(const char* keyPath, const char* name, void* out, unsigned size) {
    SystemKind s = CurrentSystemKind();
    if (!s.known) return 1;
    // The view depends on both the system kind and whether the OS type is x64.
    return ReadHklmValue(keyPath, name, out, size, X64ReaderView(s, IsOsTypeX64()));
}

bool AscendoKeyExists(AscendoKey which) {
    return OpenAscendoKey(which, false);
}

bool CreateAscendoKey(AscendoKey which) {
    return OpenAscendoKey(which, true);
}

} // namespace vetter
