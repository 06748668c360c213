#pragma once
// Registry reads and the maker's Ascendo keys in the view the
// operating-system kind chooses. Uses the kind; the kind never reads through
// here.
namespace vetter {

// getSubKeyValue: keyPath in the Ascendo keys' view. 0, or 1 when the value
// cannot be read or the operating-system type is unknown.
int ReadAscendoViewValue(const char* keyPath, const char* name, void* out, unsigned size);
// getSubKeyValue_X64: the 64-bit view on 64-bit Windows and on 6.1 to 6.3.
int ReadX64ViewValue(const char* keyPath, const char* name, void* out, unsigned size);

// The current key (checkNVXkey, createNVXkey) or the old one (checkKLRkey,
// createKLRkey), at the place and in the view of this system.
enum class AscendoKey { Current, Old };
// False as well when the operating-system type is unknown.
bool AscendoKeyExists(AscendoKey which);
// True when the key exists afterwards.
bool CreateAscendoKey(AscendoKey which);

} // namespace vetter
