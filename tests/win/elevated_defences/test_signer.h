#pragma once
// Test code-signing keys and signatures, made with the Linux side's openssl
// and osslsigncode (which Wine starts by their Unix paths).
#include "tests/support/unix_side.h"
#include "tests/support/wine_test_support.h"

#include <windows.h>

#include <string>

namespace signing {

// False when this machine cannot make test signatures.
inline bool Available() {
    return GetFileAttributesA("Z:\\usr\\bin\\osslsigncode") != INVALID_FILE_ATTRIBUTES &&
           !unixside::UnixPath("C:\\").empty();
}

struct Signer {
    std::string cert, key;
    bool ok = false;
    // Every test signer carries the same name: only the certificate counts.
    Signer(const testsupport::TempDir& dir, const std::string& name) {
        cert = unixside::UnixPath(dir.file(name + ".pem"));
        key = unixside::UnixPath(dir.file(name + ".key"));
        ok = !cert.empty() &&
             unixside::RunShell("/usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -keyout " +
                                key + " -out " + cert +
                                " -days 2 -subj /CN=Kolvane -addext "
                                "extendedKeyUsage=codeSigning");
    }
    bool Sign(const std::string& file) const {
        const std::string unsignedCopy = file + ".unsigned";
        if (!MoveFileExA(file.c_str(), unsignedCopy.c_str(), MOVEFILE_REPLACE_EXISTING))
            return false;
        const bool signedOk = unixside::RunShell(
            "/usr/bin/osslsigncode sign -certs " + cert + " -key " + key + " -in " +
            unixside::UnixPath(unsignedCopy) + " -out " + unixside::UnixPath(file));
        DeleteFileA(unsignedCopy.c_str());
        return signedOk;
    }
};

} // namespace signing
