// Installed products through Windows Installer, imported by ordinal.
#include "vetter/environment/products.h"

#include "vetter/api/exports.h"
#include "vetter/api/guard.h"
#include "vetter/api/set_env_value.h"

#include "core/vetter/condition_data.h"
#include "core/vetter/products.h"
#include "core/vetter/tables.h"

#include <cstring>
#include <windows.h>
#include <msi.h>

using vetter::Guarded;

namespace vetter {

namespace {

// A braced product code GUID is 38 characters plus the terminator.
constexpr DWORD kProductCodeSize = 39;

// RET_OK, RET_NOTINSTALLED, RET_NOVERSION or RET_BADCALL; productOut (39
// bytes, may be null) receives the product code when its version is unreadable.
int LookupVersion(const char* code, char* version, char* productOut) {
    if (!code || !*code || !version) return RET_BADCALL;
    char product[kProductCodeSize] = {};
    // Takes the first related product of the upgrade code. Any failure, including no product at
    // all, answers not installed.
    if (MsiEnumRelatedProductsA(code, 0, 0, product) != ERROR_SUCCESS) return RET_NOTINSTALLED;
    char text[kOutSize] = {};
    DWORD size = sizeof text;
    // On return, size holds the length read. A length of 0 counts as unreadable, just like an
    // error.
    UINT rc = MsiGetProductInfoA(product, "VersionString", text, &size);
    if (rc != ERROR_SUCCESS || size == 0) {
        if (productOut) CopyCut(productOut, kProductCodeSize, product);
        CopyCut(version, kOutSize, "unknown");
        return RET_NOVERSION;
    }
    CopyCut(version, kOutSize, text);
    return RET_OK;
}

int LookupAndPublish(const char* code, char* version, bool publish, char* product,
                     const char* variable) {
    int r = LookupVersion(code, version, product);
    // Only a successful lookup with publish set is published, and the result then becomes
    // SetEnvValue's answer.
    if (r != RET_OK || !publish) return r;
    return SetEnvValue(variable, version);
}

Walk HostmonWalk(bool publish, char* found) {
    return WalkProducts("HOSTMON", [&](const char* code) {
        char version[kOutSize] = {};
        // Cleared before each entry, so found holds only a code reported by the latest lookup.
        found[0] = '\0';
        return NtAgentsVersion(code, version, publish, found);
    });
}

Walk MobaWalk(bool publish) {
    return WalkProducts("MOBA", [&](const char* code) {
        char version[kOutSize] = {};
        // The version of each entry is only looked up; the walk keeps none of them.
        return MobaVersion(code, version, publish);
    });
}

} // namespace

int AppVersion(const char* code, char* version) {
    return LookupVersion(code, version, nullptr);
}

int NtAgentsVersion(const char* code, char* version, bool publish, char* product) {
    return LookupAndPublish(code, version, publish, product, "VTRX_VERSION");
}

int MobaVersion(const char* code, char* version, bool publish) {
    return LookupAndPublish(code, version, publish, nullptr, "MOBA_VERSION");
}

bool HostmonAvailable(bool publish, char* product) {
    char found[kOutSize] = {};
    bool installed = HostmonWalk(publish, found) == Walk::Installed;
    // The product code is handed out only when HOSTMON counts as installed.
    if (installed && product) CopyCut(product, kOutSize, found);
    return installed;
}

bool MobaAvailable(bool publish) {
    return MobaWalk(publish) == Walk::Installed;
}

bool VtrxAvailable(bool publish) {
    char found[kOutSize] = {};
    Walk hostmon = HostmonWalk(publish, found);
    // Any HOSTMON result other than Walk::None decides. MOBA is walked, and may publish, only
    // after a HOSTMON walk that ends in None.
    if (hostmon != Walk::None) return hostmon == Walk::Installed;
    return MobaWalk(publish) == Walk::Installed;
}

bool RivalApplicationInstalled(const char* data) {
    // Each code is looked up through AppVersion; RivalInstalled judges the results.
    return RivalInstalled(data, [](const char* code) {
        char version[kOutSize] = {};
        return AppVersion(code, version);
    });
}

} // namespace vetter

int GetAppVersion(char* code, char* version) {
    // Version exports answer RET_BADCALL on failure, and the availability exports answer 0.
    return Guarded(int(vetter::RET_BADCALL), [&] { return vetter::AppVersion(code, version); });
}

int GetNTAgentsVersion(char* code, char* version, bool publish, char* product) {
    return Guarded(int(vetter::RET_BADCALL),
                   [&] { return vetter::NtAgentsVersion(code, version, publish, product); });
}

int GetMOBAVersion(char* code, char* version, bool publish) {
    return Guarded(int(vetter::RET_BADCALL),
                   [&] { return vetter::MobaVersion(code, version, publish); });
}

int Is_HOSTMON_available(bool publish, char* product) {
    return Guarded(0, [&] { return vetter::HostmonAvailable(publish, product) ? 1 : 0; });
}

int Is_MOBA_available(bool publish) {
    return Guarded(0, [&] { return vetter::MobaAvailable(publish) ? 1 : 0; });
}

int Is_VTRX_available(bool publish) {
    return Guarded(0, [&] { return vetter::VtrxAvailable(publish) ? 1 : 0; });
}

int CheckForRivalApplication(char* data) {
    return Guarded(0, [&] { return vetter::RivalApplicationInstalled(data) ? 1 : 0; });
}
