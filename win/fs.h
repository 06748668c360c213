#pragma once
// File-system questions and the folder tree, shared by both deliverables.
// Every failure is a result; the error code is captured at the call that
// failed.
#include <windows.h>

#include <string>

namespace win {

// A file (not a folder) exists at path.
bool FileExists(const std::string& path);
bool IsFolder(const std::string& path);
// Something is at path that is a link (a reparse point of any kind) or not a
// folder: nothing an elevated program may create files in or empty.
bool IsLinkOrFile(const std::string& path);

// Creates folder with every missing parent. False when it is not a folder
// afterwards; error then holds the code of the creation that failed.
bool CreateFolderTree(const std::string& folder, DWORD& error);

} // namespace win
