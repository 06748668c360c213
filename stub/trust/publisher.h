#pragma once
// The publisher check: an elevated setup or update agent that carries a valid
// Authenticode signature runs another package (a download, a setup file beside
// a web stub, an update, a first disk named on the command line) only when
// that package is signed by the same signer certificate. An unsigned stub
// keeps the secret-token rule alone.
#include <string>

namespace trust {

enum class Signature {
    None,    // the file carries no signature
    Valid,   // the platform's check passed
    Invalid, // signed, but the check failed (changed after signing, bad chain)
};

struct SignatureInfo {
    Signature state = Signature::None;
    long status = 0;        // the platform check's result
    std::string signerCert; // DER bytes of the signing certificate, when valid
};

// The platform's Authenticode check of file, and its signer.
SignatureInfo ReadSignature(const std::string& file);

struct Verdict {
    bool allowed = false;
    std::string reason; // for the debug channel and trace log
};

// Same publisher means the same signer certificate (byte for byte) as the
// running stub's own valid signature. Subject names are not compared: any
// certificate authority may issue a certificate with a name like ours.
Verdict CheckPublisher(const std::string& package);

} // namespace trust
