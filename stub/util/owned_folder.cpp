#include "stub/util/owned_folder.h"

#include "stub/util/console.h"
#include "stub/util/files.h"
#include "stub/util/paths.h"
#include "win/errors.h"
#include "win/fs.h"
#include "win/handles.h"

#include <windows.h>

#include <sddl.h>

namespace {

constexpr int kMaxOtherNames = 99;
// Protected (no entries inherited from the user's folder), full control for
// SYSTEM and the Administrators, for the folder and everything below it.
constexpr char kAdminsOnly[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// The name is free afterwards, or false: what is there stays and is not ours.
bool Clear(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return true;
    if (win::IsLinkOrFile(path)) return false;
    DeleteTree(path, true, nullptr);
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool CreateFresh(const std::string& path, bool adminsOnly) {
    win::LocalMemory descriptor;
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    if (adminsOnly) {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kAdminsOnly, SDDL_REVISION_1,
                                                                  descriptor.receive(), nullptr))
            return false;
        sa.lpSecurityDescriptor = descriptor.get();
    }
    // Fails when the name exists: then somebody else was quicker, and the
    // folder is not ours.
    return CreateDirectoryA(path.c_str(), adminsOnly ? &sa : nullptr) != FALSE;
}

} // namespace

bool ProcessIsElevated() {
    win::Handle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

std::string CreateOwnedFolder(const std::string& base) {
    const std::string first = PathSlash(base, false);
    if (first.empty()) return std::string();
    const size_t cut = first.find_last_of('\\');
    if (cut != std::string::npos && cut > 2) {
        DWORD ignored = 0;
        win::CreateFolderTree(first.substr(0, cut), ignored);
    }
    const bool adminsOnly = ProcessIsElevated();
    for (int n = 0; n <= kMaxOtherNames; ++n) {
        const std::string name = n == 0 ? first : first + "_" + std::to_string(n);
        if (!Clear(name)) {
            utilout::Line(win::ProcessIdText() + " Not ours, passed over: " + name);
            continue;
        }
        if (CreateFresh(name, adminsOnly)) return name;
        utilout::Line(win::ProcessIdText() + " Cannot create " + name + ": " +
                      win::LastErrorText());
    }
    return std::string();
}
