#pragma once
// The exported system-ID list, read from the system-ID file beside the
// plug-in, and its module-level length.
#include <cstddef>

namespace vetter {

// Entries appended to system_id_entry_list so far (every read appends).
size_t SystemIdEntryCount();

// Read_System_ID_File: appends the file's entries to system_id_entry_list.
// 0, or the file's error (no module path, no file, no memory) or its close
// result.
int ReadSystemIdFile();

} // namespace vetter
