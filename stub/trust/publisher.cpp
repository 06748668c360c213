/*
 * Decides whether a package may run by comparing Authenticode signatures. VerifyTrust gets the
 * platform's verdict on a file, and ReadSignature maps it to None, Invalid or Valid. It pulls the
 * signer's DER certificate through the crypt32 calls only when the check passed. CheckPublisher
 * reads the running executable's signature once per process and allows any package when that is
 * not Valid. Otherwise a package passes only when its own signature is Valid and its signer
 * certificate matches byte for byte.
 */
#include "stub/trust/publisher.h"

#include "stub/ui/kdebug.h"
#include "stub/util/paths.h"
#include "win/errors.h"
#include "win/loader.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <vector>

namespace trust {
namespace {

// Neither library is one Windows always takes from the system folder, so
// both are bound at run time from there.
constexpr char kWintrust[] = "wintrust.dll";
constexpr char kCrypt32[] = "crypt32.dll";

using WinVerifyTrustFn = LONG(WINAPI*)(HWND, GUID*, LPVOID);
using QueryObjectFn = BOOL(WINAPI*)(DWORD, const void*, DWORD, DWORD, DWORD, DWORD*, DWORD*, DWORD*,
                                    HCERTSTORE*, HCRYPTMSG*, const void**);
using MsgGetParamFn = BOOL(WINAPI*)(HCRYPTMSG, DWORD, DWORD, void*, DWORD*);
using FindCertFn = PCCERT_CONTEXT(WINAPI*)(HCERTSTORE, DWORD, DWORD, DWORD, const void*,
                                           PCCERT_CONTEXT);
using FreeCertFn = BOOL(WINAPI*)(PCCERT_CONTEXT);
using CloseStoreFn = BOOL(WINAPI*)(HCERTSTORE, DWORD);
using MsgCloseFn = BOOL(WINAPI*)(HCRYPTMSG);

// A zero-terminated wide path in a vector: std::wstring would bring the
// library's whole wide-string instantiation (35 KB) for this one conversion.
using WidePath = std::vector<wchar_t>;

// Converts through the ANSI code page in two passes, the first only for the length including the
// terminator. A failed length gives a lone terminator, so callers always get a zero-terminated
// string. The last element is forced to zero in case the second pass writes nothing.
WidePath Wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 0) return WidePath(1, L'\0');
    WidePath out(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), n);
    out.back() = L'\0';
    return out;
}

// Verifies file with the generic Authenticode action, no user interface and no revocation checks.
// The second call with WTD_STATEACTION_CLOSE releases the state the first left in data, and its
// result is ignored. A missing entry point yields TRUST_E_PROVIDER_UNKNOWN, which ReadSignature
// counts as Invalid.
LONG VerifyTrust(const WidePath& file) {
    static const auto verify = win::LoadProc<WinVerifyTrustFn>(kWintrust, "WinVerifyTrust");
    if (!verify) return LONG(TRUST_E_PROVIDER_UNKNOWN);
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = file.data();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE as the window tells WinVerifyTrust there is no interactive user.
    const LONG result = verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

// The DER bytes of the certificate that signed file; empty when none is found.
std::string SignerCertificate(const WidePath& file) {
    static const auto query = win::LoadProc<QueryObjectFn>(kCrypt32, "CryptQueryObject");
    static const auto getParam = win::LoadProc<MsgGetParamFn>(kCrypt32, "CryptMsgGetParam");
    static const auto findCert = win::LoadProc<FindCertFn>(kCrypt32, "CertFindCertificateInStore");
    static const auto freeCert = win::LoadProc<FreeCertFn>(kCrypt32, "CertFreeCertificateContext");
    static const auto closeStore = win::LoadProc<CloseStoreFn>(kCrypt32, "CertCloseStore");
    static const auto closeMsg = win::LoadProc<MsgCloseFn>(kCrypt32, "CryptMsgClose");
    // All six entry points are needed; without them no certificate is returned, which
    // ReadSignature reports as Invalid.
    if (!query || !getParam || !findCert || !freeCert || !closeStore || !closeMsg)
        return std::string();

    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    DWORD encoding = 0, content = 0, format = 0;
    // Only an embedded PKCS#7 signature in binary form is accepted; when the query fails nothing
    // has been opened, so nothing needs closing.
    if (!query(CERT_QUERY_OBJECT_FILE, file.data(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
               CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &content, &format, &store, &message,
               nullptr))
        return std::string();
    std::string der;
    DWORD size = 0;
    // The signer info is read in two calls, the first for its size and the second into a buffer of
    // that size.
    if (getParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size > 0) {
        std::vector<BYTE> buffer(size);
        if (getParam(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
            const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
            CERT_INFO wanted{};
            // The signer's certificate is looked up in the message's own store by issuer and
            // serial number.
            wanted.Issuer = signer->Issuer;
            wanted.SerialNumber = signer->SerialNumber;
            PCCERT_CONTEXT cert = findCert(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                           CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
            if (cert) {
                der.assign(reinterpret_cast<const char*>(cert->pbCertEncoded), cert->cbCertEncoded);
                freeCert(cert);
            }
        }
    }
    // Message and store are closed on every path after a successful query.
    closeMsg(message);
    closeStore(store, 0);
    return der;
}

// Formats a status as eight hex digits; for example, -1 gives "0xFFFFFFFF", which fits the 16-byte
// buffer with its terminator.
std::string StatusText(long status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
    return text;
}

} // namespace

SignatureInfo ReadSignature(const std::string& file) {
    SignatureInfo info;
    const WidePath path = Wide(file);
    info.status = VerifyTrust(path);
    // No signature, or a file form WinVerifyTrust does not handle, counts as None; any other
    // nonzero status is Invalid.
    if (info.status == LONG(TRUST_E_NOSIGNATURE) ||
        info.status == LONG(TRUST_E_SUBJECT_FORM_UNKNOWN)) {
        info.state = Signature::None;
        return info;
    }
    if (info.status != 0) {
        info.state = Signature::Invalid;
        return info;
    }
    info.signerCert = SignerCertificate(path);
    // A signature whose signer cannot be read cannot be matched either.
    info.state = info.signerCert.empty() ? Signature::Invalid : Signature::Valid;
    return info;
}

Verdict CheckPublisher(const std::string& package) {
    // The running program's signature is read on the first call and reused for the rest of the
    // process.
    static const SignatureInfo own = ReadSignature(ExePath(false));
    Verdict v;
    if (own.state != Signature::Valid) {
        v.allowed = true;
        v.reason = "this program is not signed: the secret token alone decides for " + package;
        return v;
    }
    const SignatureInfo theirs = ReadSignature(package);
    // v.allowed stays false for None and Invalid; only a Valid signature gets its certificate
    // bytes compared.
    switch (theirs.state) {
    case Signature::None:
        v.reason = package + " is not signed";
        break;
    case Signature::Invalid:
        v.reason =
            package + " has a signature that does not verify (" + StatusText(theirs.status) + ")";
        break;
    case Signature::Valid:
        v.allowed = theirs.signerCert == own.signerCert;
        v.reason = package + (v.allowed ? " is signed by this program's publisher"
                                        : " is signed by another publisher");
        break;
    }
    return v;
}

} // namespace trust
