#pragma once
// Values and keys under HKEY_LOCAL_MACHINE in a registry view the caller
// names: the plug-in's one registry reader. It decides no view itself, so the
// Windows version and the operating-system kind can read through it.
#include "core/vetter/products.h"

#include <windows.h>

namespace vetter {

// The access flag that selects view (none for View::Default).
REGSAM ViewAccess(View view);

// Copies value `name` of keyPath into out (at most size bytes; out may be
// null): 0, or 1 when the key, the value or an argument is missing.
int ReadHklmValue(const char* keyPath, const char* name, void* out, unsigned size, View view);

// Opens keyPath with full access, or creates it with create; true when done.
bool OpenHklmKey(const char* keyPath, View view, bool create);

} // namespace vetter
