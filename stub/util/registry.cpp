/*
 * Maps root names and codes to the predefined registry keys, reads registry values as text, and
 * reads and writes INI entries. RegReadString splits a full path into root and subkey, opens the
 * key read-only (in the 64-bit view when asked), reads into a buffer of kValueBufferSize bytes and
 * lets RegDataText render it; every failure gives back the default. INI writes are staged in a
 * copy that then replaces the file in one move, and the integer variants go through text.
 */
#include "stub/util/registry.h"

#include "core/util/numbers.h"
#include "stub/util/console.h"
#include "stub/util/utils.h"
#include "win/handles.h"

#include <vector>

namespace {

// The predefined keys are sign-extended constants in a 64-bit build, so map
// codes to them instead of casting.
HKEY RootKeyFromCode(uint32_t code) {
    // Any code not listed here yields HKEY_CURRENT_USER.
    switch (code) {
    case kRootClassesRoot:
        return HKEY_CLASSES_ROOT;
    case kRootLocalMachine:
        return HKEY_LOCAL_MACHINE;
    case kRootUsers:
        return HKEY_USERS;
    case kRootCurrentConfig:
        return HKEY_CURRENT_CONFIG;
    case kRootDynData:
        return HKEY_DYN_DATA;
    default:
        return HKEY_CURRENT_USER;
    }
}

} // namespace

HKEY RootKeyOf(const std::string& rootName) {
    return RootKeyFromCode(RootKeyCodeOf(rootName));
}

HKEY SplitRegPath(const std::string& path, std::string& subkey) {
    return RootKeyFromCode(SplitRegPathOf(path, subkey));
}

std::string RegReadString(const std::string& path, const std::string& valueName,
                          const std::string& def, bool view64) {
    try {
        std::string subkey;
        HKEY root = SplitRegPath(path, subkey);
        win::RegKey key;
        // KEY_WOW64_64KEY lets a 32-bit process read the 64-bit view instead of the redirected
        // one.
        REGSAM access = KEY_READ | (view64 ? KEY_WOW64_64KEY : 0);
        if (RegOpenKeyExA(root, subkey.c_str(), 0, access, key.receive()) != ERROR_SUCCESS)
            return def;
        std::vector<char> buffer(kValueBufferSize, '\0');
        DWORD type = 0;
        // In: the buffer size; out: the bytes stored. A larger value fails the query, so the
        // default is returned.
        DWORD size = kValueBufferSize;
        if (RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
            return def;
        // Keeps the string within the buffer whatever size is reported.
        if (size > kValueBufferSize) size = kValueBufferSize;
        return RegDataText(type, std::string(buffer.data(), size));
    } catch (...) {
        return def;
    }
}

std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& def) {
    // No file name would make the system read win.ini.
    if (file.empty() || section.empty() || key.empty()) return def;
    try {
        std::vector<char> buffer(kValueBufferSize, '\0');
        // The default is passed through, so a missing entry copies it; an empty entry gives n 0
        // and also returns def.
        DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer.data(),
                                           kValueBufferSize, file.c_str());
        if (n > 0) return std::string(buffer.data(), n);
    } catch (...) {
        utilout::Line("EXCEPTION --- Utils.ReadIniString()  " + win::LastErrorText());
    }
    return def;
}

int64_t ReadIniInt(const std::string& file, const std::string& section, const std::string& key,
                   int64_t def) {
    // A missing entry yields the text of def, which converts back to def.
    return TextToInt64(ReadIniString(file, section, key, std::to_string(def)), def);
}

bool WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
    if (file.empty() || section.empty() || key.empty()) return false;
    // The change is made in a copy beside the file, which then replaces it:
    // a process ended during the write leaves the old contents or the new,
    // never a file cut short.
    // A read-only file stays as it is, as an in-place write would leave it.
    const DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    const std::string staged = file + ".new";
    // A staged copy left by an earlier attempt is removed, so the write never starts from stale
    // contents.
    DeleteFileA(staged.c_str());
    // A file that does not exist yet is no error: the write then creates the staged file from
    // nothing.
    if (!CopyFileA(file.c_str(), staged.c_str(), FALSE) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    // The move runs only after a successful write; write-through makes it return once the
    // replacement is on disk.
    const bool written = WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                                    staged.c_str()) != FALSE &&
                         MoveFileExA(staged.c_str(), file.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    // A failed write or move leaves no staged copy beside the file.
    if (!written) DeleteFileA(staged.c_str());
    return written;
}

bool WriteIniInt(const std::string& file, const std::string& section, const std::string& key,
                 int64_t value) {
    return WriteIniString(file, section, key, std::to_string(value));
}
