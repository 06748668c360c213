#pragma once
// Folders that a run creates for itself. The temporary folder is writable by
// the user (and by every process of the user), so an elevated run must never
// extract into, run from or empty a folder that somebody else prepared.
#include <string>

// Creates a new folder named base, or base + "_1" ... base + "_99" when that
// name is taken: a name that exists is first removed with its contents (a
// link only as a link), and passed over when anything of it is left or it was
// a link. Only a folder made by this call is returned; empty when none could
// be made. An elevated process gives the folder a protected access list that
// lets only SYSTEM and the Administrators in.
std::string CreateOwnedFolder(const std::string& base);

// The process runs with an elevated (full administrator) token.
bool ProcessIsElevated();
