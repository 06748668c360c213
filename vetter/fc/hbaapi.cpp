/*
 * Loads the HBA library into CHbaApi: first from a given folder, then from the system folder, then
 * from the program's folder. It then looks up the library's entry points and hands the typed
 * subset to the forwarder base. Close clears those functions before unloading. Messages go to
 * standard error only when kDebugLevel reaches the message's level.
 */
#include "vetter/fc/hbaapi.h"

#include "vetter/api/debug_level.h"
#include "win/loader.h"

#include <cstdio>
#include <string>

namespace vetter {

namespace {

constexpr const char kLibraryName[] = "HbaApi.dll";

void WriteMessage(const fc::HbaMessage& m, const char* text) {
    // A message is written when kDebugLevel is at least its level; for example, a level-2 message
    // needs 2 or more.
    if (kDebugLevel < m.level) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

} // namespace

CHbaApi::CHbaApi() : fc::HbaForwarder(WriteMessage) {}

bool CHbaApi::Open(const char* folder) {
    Report(fc::kMsgOpen);
    // A library that is already loaded is kept; Open then only reports and returns true.
    if (!library_) {
        if (folder && *folder) {
            std::string path = folder;
            // A backslash is added only when missing, so "dir" and "dir\\" name the same file.
            if (path.back() != '\\') path += '\\';
            path += kLibraryName;
            library_.reset(win::LoadLibraryAt(path));
        }
        if (!library_) {
            // Only the system folder and the folder of the program that loaded
            // us: a file of that name in the current folder or on PATH may
            // come from anyone.
            Report(fc::kMsgSystemPath);
            library_.reset(win::LoadSystemLibrary(kLibraryName));
            if (!library_) library_.reset(win::LoadLibraryAt(win::ProgramFolder() + kLibraryName));
        }
        if (library_) {
            LookUp();
        } else {
            // The error code is taken right after the last load attempt fails.
            loadError_ = GetLastError();
            char line[96];
            std::snprintf(line, sizeof line, fc::kMsgLoadFailed.text, unsigned(loadError_));
            Report(fc::kMsgLoadFailed, line);
        }
    }
    return bool(library_);
}

void CHbaApi::LookUp() {
    // Every name is looked up, in the table's order; the ones used get their types.
    FARPROC found[kHbaFunctionCount];
    for (int i = 0; i < kHbaFunctionCount; ++i)
        found[i] = win::ProcAddress<FARPROC>(library_.get(), kHbaFunctionNames[i]);
    fc::HbaFunctions f;
    f.getVersion = win::AsFunction<HBA_GetVersionFunc>(found[0]);
    f.getNumberOfAdapters = win::AsFunction<HBA_GetNumberOfAdaptersFunc>(found[1]);
    f.getAdapterName = win::AsFunction<HBA_GetAdapterNameFunc>(found[2]);
    f.openAdapter = win::AsFunction<HBA_OpenAdapterFunc>(found[3]);
    f.closeAdapter = win::AsFunction<HBA_CloseAdapterFunc>(found[5]);
    f.getAdapterAttributes = win::AsFunction<HBA_GetAdapterAttributesFunc>(found[6]);
    f.getAdapterPortAttributes = win::AsFunction<HBA_GetAdapterPortAttributesFunc>(found[7]);
    f.getDiscoveredPortAttributes = win::AsFunction<HBA_GetDiscoveredPortAttributesFunc>(found[8]);
    f.getRNIDMgmtInfo = win::AsFunction<HBA_GetRNIDMgmtInfoFunc>(found[12]);
    f.refreshAdapterConfiguration = win::AsFunction<HBA_RefreshAdapterConfigurationFunc>(found[15]);
    f.refreshInformation = win::AsFunction<HBA_RefreshInformationFunc>(found[16]);
    f.sendScsiInquiry = win::AsFunction<HBA_SendScsiInquiryFunc>(found[18]);
    SetFunctions(f);
    // The version is read only when the library exports it; otherwise version_ keeps its earlier
    // value.
    if (f.getVersion) {
        version_ = f.getVersion();
        char line[96];
        std::snprintf(line, sizeof line, fc::kMsgLibVersion.text, int(version_));
        Report(fc::kMsgLibVersion, line);
    }
}

void CHbaApi::Close() {
    if (!library_) return;
    Report(fc::kMsgClose);
    // Functions are cleared before the unload, so the forwarder holds no pointer into a freed
    // module.
    SetFunctions(fc::HbaFunctions());
    library_.reset();
}

} // namespace vetter
