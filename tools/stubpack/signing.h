#pragma once
// Authenticode signing and signature checks through osslsigncode. Passwords
// reach it only in a file (-readpass), never on a command line.
#include "tools/stubpack/args.h"

#include <string>
#include <vector>

namespace stubpack {

struct SignOptions {
    bool sign = false;
    std::string cert, key, pkcs12;  // --cert/--key or --pkcs12
    std::string passFile, passEnv;  // where the key password comes from
    std::string timestamp;          // time-stamp server URL
    std::string ca;                 // the signature must chain to this
    std::vector<std::string> extra; // --sign-arg
};

// The signing options of build; false with a usage message when they do not
// go together (any of them without --sign, --sign without a key, a password
// given on the command line).
bool ReadSignOptions(Args& args, SignOptions& out, std::string& usage);

// Signs files with one set of options. Temporary files (a password taken
// from the environment, the certificates of a PKCS#12 file) are named after
// scratchBase and removed when the signer ends.
class Signer {
  public:
    Signer(SignOptions options, std::string scratchBase);
    ~Signer();
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    // Signs path in place (through path.signing), then checks that the
    // signature verifies against the CA (--ca, else the signing certificate).
    bool SignAndVerify(const std::string& path, std::string& error);

  private:
    bool Prepare(std::string& error);
    SignOptions opt_;
    std::string scratch_, passPath_, caPath_;
    bool prepared_ = false;
};

// What a signature check found.
struct SignatureCheck {
    bool ran = false;           // osslsigncode could be started
    bool digestMatches = false; // the signed digest equals the file's
    bool chainOk = false;       // verified against ca (only when ca is given)
    std::string detail;         // osslsigncode's output when something failed
};
// Checks the Authenticode signature of path; with ca, also its chain to ca.
SignatureCheck CheckSignature(const std::string& path, const std::string& ca);

} // namespace stubpack
