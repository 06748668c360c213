/*
 * Answers what is at a path with one GetFileAttributesA call per question, and builds a folder
 * together with its missing parents. CreateFolderTree creates each parent prefix after the root in
 * order, records the code of a failed parent creation, and decides success only by whether the
 * folder exists at the end.
 */
#include "win/fs.h"

namespace win {

bool FileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A reparse point counts even when it is also a directory, so a junction to a folder is reported
// here.
bool IsLinkOrFile(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES &&
           ((a & FILE_ATTRIBUTE_REPARSE_POINT) || !(a & FILE_ATTRIBUTE_DIRECTORY));
}

bool CreateFolderTree(const std::string& folder, DWORD& error) {
    error = ERROR_SUCCESS;
    if (folder.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (IsFolder(folder)) return true;
    // Skip the root ("C:\" or "\\server\share\") before creating components.
    size_t from = 0;
    // A drive path starts searching after "C:\", so for "C:\a\b" the first prefix created is
    // "C:\a".
    if (folder.size() >= 2 && folder[1] == ':') {
        from = 3;
    } else if (folder.compare(0, 2, "\\\\") == 0) {
        const size_t share = folder.find('\\', 2);
        from = share == std::string::npos ? folder.size() : folder.find('\\', share + 1);
        if (from == std::string::npos) from = folder.size();
    }
    for (size_t at = folder.find('\\', from); at != std::string::npos;
         at = folder.find('\\', at + 1)) {
        // A backslash right after another is skipped so doubled separators create nothing twice; a
        // parent that already exists is not an error.
        if (at > 0 && folder[at - 1] != '\\' &&
            !CreateDirectoryA(folder.substr(0, at).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            error = GetLastError();
    }
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        const DWORD last = GetLastError();
        // A final "already exists" does not overwrite an earlier parent failure, so that code is
        // reported instead.
        if (last != ERROR_ALREADY_EXISTS || error == ERROR_SUCCESS) error = last;
    }
    // Success is judged by the result, so a folder created meanwhile by another process still
    // counts.
    if (IsFolder(folder)) {
        error = ERROR_SUCCESS;
        return true;
    }
    if (error == ERROR_SUCCESS) error = ERROR_PATH_NOT_FOUND;
    return false;
}

} // namespace win
