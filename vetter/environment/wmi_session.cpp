/*
 * Opens one WMI connection in stages: COM, process security, locator, services and proxy blanket.
 * Each failing stage prints its text with the HRESULT and undoes what was set up through Close.
 * Query runs WQL through the open services, and WmiText turns a string property into ANSI text.
 * The destructor closes the session, so it lives for one scope.
 */
#include "vetter/environment/wmi_session.h"

#include <cstdio>

namespace vetter {

const WmiMessages kWmiVersionMessages = {
    "Failed to initialize COM library. Error code = 0x",
    "Failed to initialize security. Error code = 0x",
    "Failed to create IWbemLocator object. Err code = 0x",
    "CIMV2: Could not connect. Error code = 0x",
    "Could not set proxy blanket. Error code = 0x",
};

void PrintHresult(const char* text, HRESULT hr) {
    // The HRESULT is printed in hex after the caller's text, which ends in 0x, and stdout is
    // flushed at once.
    std::printf("%s%lx\n", text, static_cast<unsigned long>(hr));
    std::fflush(stdout);
}

WmiSession::~WmiSession() {
    Close();
}

void WmiSession::Close() {
    // Services are released before the locator, and both before CoUninitialize, so no interface is
    // released after COM is gone on this thread.
    services_.reset();
    locator_.reset();
    // Clearing the flag makes a second Close, such as the destructor's after a failed Open, skip
    // CoUninitialize.
    if (comInitialised_) CoUninitialize();
    comInitialised_ = false;
}

bool WmiSession::Open(const wchar_t* ns, const WmiMessages& m) {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr)) {
        PrintHresult(m.com, hr);
        return false;
    }
    // The flag is set before security so that any later failure's Close balances this
    // CoInitializeEx.
    comInitialised_ = true;
    // Fails where security was set before (by the engine or an earlier call):
    // then WMI is not used, and the registry decides alone.
    hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                              RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    if (FAILED(hr)) {
        PrintHresult(m.security, hr);
        Close();
        return false;
    }
    // What a failed call hands back is never owned: only a success's interface is kept.
    IWbemLocator* locator = nullptr;
    hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                          reinterpret_cast<void**>(&locator));
    if (FAILED(hr)) {
        PrintHresult(m.locator, hr);
        Close();
        return false;
    }
    locator_ = win::ComPtr<IWbemLocator>(locator);
    BSTR nsName = SysAllocString(ns);
    IWbemServices* services = nullptr;
    hr = locator_->ConnectServer(nsName, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
    // The namespace BSTR is freed right after the call, whether or not the call succeeded.
    SysFreeString(nsName);
    if (FAILED(hr)) {
        PrintHresult(m.connect, hr);
        Close();
        return false;
    }
    services_ = win::ComPtr<IWbemServices>(services);
    hr = CoSetProxyBlanket(services_.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                           RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(hr)) {
        PrintHresult(m.blanket, hr);
        Close();
        return false;
    }
    return true;
}

win::ComPtr<IEnumWbemClassObject> WmiSession::Query(const wchar_t* wql, const char* failText) {
    // A session that never opened, or was closed, yields null without printing.
    if (!services_) return {};
    BSTR language = SysAllocString(L"WQL");
    BSTR query = SysAllocString(wql);
    IEnumWbemClassObject* result = nullptr;
    HRESULT hr = services_->ExecQuery(
        language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, &result);
    SysFreeString(query);
    SysFreeString(language);
    if (FAILED(hr)) {
        PrintHresult(failText, hr);
        return {};
    }
    return win::ComPtr<IEnumWbemClassObject>(result);
}

std::string WmiText(IWbemClassObject* object, const wchar_t* property) {
    VARIANT value;
    VariantInit(&value);
    std::string text;
    if (SUCCEEDED(object->Get(property, 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR &&
        value.bstrVal) {
        int n = WideCharToMultiByte(CP_ACP, 0, value.bstrVal, -1, nullptr, 0, nullptr, nullptr);
        // n counts the terminator, so 1 means an empty string and leaves text empty. For example,
        // L"10.0" gives n=5 and four characters.
        if (n > 1) {
            text.resize(n - 1);
            WideCharToMultiByte(CP_ACP, 0, value.bstrVal, -1, &text[0], n, nullptr, nullptr);
        }
    }
    VariantClear(&value);
    return text;
}

} // namespace vetter
