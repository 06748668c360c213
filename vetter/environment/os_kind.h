#pragma once
// The operating-system kind: 32-bit, 64-bit or IA64 Windows as this process
// sees it (WOW64 included), and the facts the registry placement needs. Sits
// above the Windows version and below the registry reads by view.
#include "core/vetter/products.h"
#include "core/vetter/winver.h"

namespace vetter {

// Decided anew on every call.
OsType GetOSType();
// The answers of isOSTypeX86 and isOSTypeX64. Each keeps its own cached type,
// which is decided again while it is still unknown.
bool IsOsTypeX86();
bool IsOsTypeX64();

// 32-bit or 64-bit Windows, type determined, version 6.1 to 6.3.
SystemKind CurrentSystemKind();

} // namespace vetter
