// vtrx-sim: the management service's stand-in, an out-of-process COM server.
//   vtrx-sim /regserver [/script=<file>] [/log=<file>]   register (HKLM and HKCU)
//   vtrx-sim /unregserver                                remove the registration
//   vtrx-sim -Embedding                                  serve (started by COM)
// The server ends a few seconds after its last object is released, or when
// its objects have seen no call for two minutes: a client that died keeps
// its references, and nobody else would end the server.
#include "core/vetter/identity/vtrx_query.h"
#include "testing/vtrx-sim/script.h"
#include "testing/vtrx-sim/service.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

// Time the server stays after the last release before it ends.
const DWORD kLingerMs = 3000;
// Time allowed when no object has been released since start.
const DWORD kIdleStartMs = 30000;
// Time without a call, while objects are still alive, after which the server ends.
const DWORD kDeadClientMs = 120000;

std::string Narrow(const wchar_t* w) {
    // n counts the terminator, so the string gets n - 1 characters; ANSI code page conversion.
    int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_ACP, 0, w, -1, &s[0], n, nullptr, nullptr);
    return s;
}

// The match on "/name=" ignores case, and the value is the rest of the word, maybe empty:
// "/Script=C:\a.txt" gives "C:\a.txt".
bool Option(const std::string& arg, const char* name, std::string* value) {
    std::string prefix = std::string("/") + name + "=";
    if (arg.size() < prefix.size() ||
        lstrcmpiA(arg.substr(0, prefix.size()).c_str(), prefix.c_str()) != 0) {
        return false;
    }
    *value = arg.substr(prefix.size());
    return true;
}

bool WriteServerKey(HKEY root, const std::string& exe) {
    std::string key = std::string("Software\\Classes\\CLSID\\") + vtrx::kServiceClsid;
    HKEY k = nullptr;
    if (RegCreateKeyExA(root, (key + "\\LocalServer32").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &k, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    std::string quoted = "\"" + exe + "\"";
    // The default value of LocalServer32 is the quoted exe path; the size counts the terminator,
    // as REG_SZ expects.
    LONG rc = RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(quoted.c_str()),
                             DWORD(quoted.size() + 1));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

void DeleteServerKey(HKEY root) {
    std::string key = std::string("Software\\Classes\\CLSID\\") + vtrx::kServiceClsid;
    // Removes the whole CLSID key, subkeys included.
    RegDeleteTreeA(root, key.c_str());
}

bool StoreSetting(const char* name, const std::string& value) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VtrxSim", 0, nullptr, 0, KEY_WRITE, nullptr,
                        &k, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // An empty value deletes the setting and counts as success whatever the delete returns, so
    // /regserver without /script clears an earlier script.
    LONG rc = value.empty()
                  ? (RegDeleteValueA(k, name), ERROR_SUCCESS)
                  : RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   DWORD(value.size() + 1));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

int Register(const std::string& script, const std::string& log) {
    char exe[MAX_PATH * 2];
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    // n equal to the buffer size means the path was cut short.
    if (n == 0 || n >= sizeof exe) return 2;
    // The machine-wide key needs administrator rights; the user's key is enough
    // where the COM runtime reads it.
    bool machine = WriteServerKey(HKEY_LOCAL_MACHINE, exe);
    bool user = WriteServerKey(HKEY_CURRENT_USER, exe);
    // Exit codes: 2 no module path, 3 neither key written, 4 settings not stored.
    if (!machine && !user) return 3;
    if (!StoreSetting("Script", script) || !StoreSetting("Log", log)) return 4;
    return 0;
}

int Serve() {
    // Multithreaded apartment: calls arrive on COM worker threads while this thread only sleeps
    // and polls.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 5;
    CLSID clsid;
    wchar_t clsidText[64];
    MultiByteToWideChar(CP_ACP, 0, vtrx::kServiceClsid, -1, clsidText, 64);
    DWORD cookie = 0;
    if (FAILED(CLSIDFromString(clsidText, &clsid)) ||
        FAILED(CoRegisterClassObject(clsid, vtrxsim::NewFactory(), CLSCTX_LOCAL_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie))) {
        CoUninitialize();
        return 6;
    }
    vtrxsim::LogLine("server start");
    DWORD start = GetTickCount();
    for (;;) {
        Sleep(100);
        DWORD now = GetTickCount();
        if (vtrxsim::LiveCount() > 0) {
            const DWORD call = vtrxsim::LastCall();
            // A zero LastCall means no call was seen yet; unsigned subtraction stays correct
            // across a tick wrap.
            if (call != 0 && now - call > kDeadClientMs) {
                vtrxsim::LogLine("no calls for " + std::to_string(kDeadClientMs / 1000) + " s");
                break;
            }
            continue;
        }
        DWORD last = vtrxsim::LastRelease();
        // With no release ever, the server ends 30 s after start; after a release at tick t, once
        // now - t exceeds 3000.
        if (last == 0 ? now - start > kIdleStartMs : now - last > kLingerMs) break;
    }
    // The class object is revoked before COM is shut down.
    CoRevokeClassObject(cookie);
    vtrxsim::LogLine("server end");
    CoUninitialize();
    return 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return 1;
    std::string script, log;
    // When both flags are given, the later one decides.
    int mode = 0; // 0 serve, 1 register, 2 unregister
    for (int i = 1; i < argc; ++i) {
        std::string a = Narrow(argv[i]);
        std::string v;
        if (lstrcmpiA(a.c_str(), "/regserver") == 0 || lstrcmpiA(a.c_str(), "-regserver") == 0) {
            mode = 1;
        } else if (lstrcmpiA(a.c_str(), "/unregserver") == 0 ||
                   lstrcmpiA(a.c_str(), "-unregserver") == 0) {
            mode = 2;
        } else if (Option(a, "script", &v)) {
            script = v;
        } else if (Option(a, "log", &v)) {
            log = v;
        }
    }
    LocalFree(argv);
    // Registration only writes keys and settings; it does not serve.
    if (mode == 1) return Register(script, log);
    if (mode == 2) {
        DeleteServerKey(HKEY_LOCAL_MACHINE);
        DeleteServerKey(HKEY_CURRENT_USER);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\VtrxSim");
        return 0;
    }
    // Any other arguments, -Embedding among them, lead to serving.
    return Serve();
}
