/*
 * Prepares HKLM for the plug-in tests and undoes it afterwards. HklmValues records each value's
 * earlier state before changing it and replays the records in reverse on destruction;
 * RegistryWindowsVersion uses it for the two version values. ScratchKey wipes one key tree in both
 * registry views when created and again when destroyed. FakeMsiProduct writes the three Windows
 * Installer keys under packed GUIDs and deletes their trees at the end. All writers OR the
 * caller's view flag into KEY_ALL_ACCESS.
 */
#include "tests/win/plugin_api_environment/registry_fixtures.h"

#include "win/handles.h"

#include <algorithm>

namespace vettertest {

// Succeeds for a new key and for one that already exists, since RegCreateKeyExA opens existing
// keys.
bool CreateHklmKey(const std::string& key, REGSAM view) {
    win::RegKey k;
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                           nullptr, k.receive(), nullptr) == ERROR_SUCCESS;
}

// Creates missing keys along the path, so callers need not call CreateHklmKey first. The size is
// in bytes and includes the terminator for REG_SZ, e.g. 6 for "upper".
bool SetHklmValue(const std::string& key, const std::string& name, DWORD type, const void* data,
                  DWORD size, REGSAM view) {
    win::RegKey k;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                        nullptr, k.receive(), nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExA(k.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) ==
           ERROR_SUCCESS;
}

// Splits at the last backslash, so "SOFTWARE\A\B" gives parent "SOFTWARE\A" and leaf "B". Deleting
// the leaf through its parent removes the key itself along with its subtree. A parent that cannot
// be opened is silently skipped.
void DeleteHklmTree(const std::string& key, REGSAM view) {
    std::string parent = key.substr(0, key.find_last_of('\\'));
    std::string leaf = key.substr(key.find_last_of('\\') + 1);
    win::RegKey k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_ALL_ACCESS | view, k.receive()) ==
        ERROR_SUCCESS)
        RegDeleteTreeA(k.get(), leaf.c_str());
}

// Reverse order makes the earliest record win when one name was set twice. For example,
// Set("A","1") then Set("A","2") records the original and then "1"; restoring "1" first and the
// original last leaves the original. Earlier values come back as REG_SZ.
HklmValues::~HklmValues() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        win::RegKey k;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, KEY_ALL_ACCESS | view_,
                          k.receive()) != ERROR_SUCCESS)
            continue;
        if (it->existed)
            RegSetValueExA(k.get(), it->name.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(it->value.c_str()),
                           static_cast<DWORD>(it->value.size() + 1));
        else
            RegDeleteValueA(k.get(), it->name.c_str());
    }
}

// The old value is read into a zeroed buffer one byte short of its size, so it stays terminated.
// The record is pushed before the change, and even when the change then fails, so the destructor
// still restores it. Deleting a value that never existed counts as success.
bool HklmValues::Set(const std::string& name, const char* value) {
    win::RegKey k;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_,
                        nullptr, k.receive(), nullptr) != ERROR_SUCCESS)
        return false;
    char old[1024] = {};
    DWORD size = sizeof old - 1, type = 0;
    bool existed = RegQueryValueExA(k.get(), name.c_str(), nullptr, &type,
                                    reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
    saved_.push_back({name, existed, existed ? std::string(old) : std::string()});
    if (!value) return RegDeleteValueA(k.get(), name.c_str()) == ERROR_SUCCESS || !existed;
    return RegSetValueExA(k.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(strlen(value) + 1)) == ERROR_SUCCESS;
}

// Both values go to the program's default view, since no view flag is given.
RegistryWindowsVersion::RegistryWindowsVersion(const char* version, const char* build)
    : values_("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion") {
    values_.Set("CurrentVersion", version);
    values_.Set("CurrentBuildNumber", build);
}

ScratchKey::ScratchKey(std::string key) : key_(std::move(key)) {
    Remove();
}
ScratchKey::~ScratchKey() {
    Remove();
}
// Clears both views so leftovers from an earlier run in either view are gone. On 32-bit Windows
// both calls reach the same key, and the second finds nothing.
void ScratchKey::Remove() {
    DeleteHklmTree(key_, KEY_WOW64_64KEY);
    DeleteHklmTree(key_, KEY_WOW64_32KEY);
}

// Braces and hyphens are dropped, and anything but 32 hex digits yields "". For example,
// {7B21C0D4-5E3A-4C19-9F02-1D6E8A4B3C70} becomes 4D0C12B7 from 7B21C0D4, then A3E5 and 91C4 from
// the reversed groups, then F9 20 D1 E6 A8 B4 C3 07 from the swapped pairs.
std::string PackedGuid(const std::string& guid) {
    std::string hex;
    for (char c : guid)
        if (isxdigit(static_cast<unsigned char>(c))) hex += c;
    if (hex.size() != 32) return std::string();
    std::string packed;
    auto reversed = [&](size_t at, size_t n) {
        std::string part = hex.substr(at, n);
        std::reverse(part.begin(), part.end());
        packed += part;
    };
    reversed(0, 8);
    reversed(8, 4);
    reversed(12, 4);
    for (size_t at = 16; at < 32; at += 2) {
        packed += hex[at + 1];
        packed += hex[at];
    }
    return packed;
}

// The Installer keeps its data in the 64-bit view on 64-bit Windows, where a
// 32-bit program would write to the 32-bit one by default; 32-bit Windows
// ignores the flag.
constexpr REGSAM kInstallerView = KEY_WOW64_64KEY;

FakeMsiProduct::FakeMsiProduct(const std::string& upgradeCode, const std::string& productCode,
                               const char* displayVersion) {
    std::string upgrade = PackedGuid(upgradeCode), product = PackedGuid(productCode);
    upgradeKey_ =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UpgradeCodes\\" + upgrade;
    productKey_ = "SOFTWARE\\Classes\\Installer\\Products\\" + product;
    userDataKey_ =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\" +
        product;
    // The upgrade key only needs a value named after the packed product code; its data is the
    // empty string, size 1 for the terminator.
    SetHklmValue(upgradeKey_, product, REG_SZ, "", 1, kInstallerView);
    CreateHklmKey(productKey_, kInstallerView);
    std::string props = userDataKey_ + "\\InstallProperties";
    // Without a version, InstallProperties is still created empty, so the product reads as
    // installed with an unreadable version.
    if (displayVersion)
        SetHklmValue(props, "DisplayVersion", REG_SZ, displayVersion,
                     static_cast<DWORD>(strlen(displayVersion) + 1), kInstallerView);
    else
        CreateHklmKey(props, kInstallerView);
}

// Only the three product trees are removed; parents such as UpgradeCodes stay in place.
FakeMsiProduct::~FakeMsiProduct() {
    DeleteHklmTree(upgradeKey_, kInstallerView);
    DeleteHklmTree(productKey_, kInstallerView);
    DeleteHklmTree(userDataKey_, kInstallerView);
}

} // namespace vettertest
