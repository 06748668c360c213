/*
 * Reads and checks the signing options, then signs files with osslsigncode and verifies each
 * result. ReadSignOptions fills a SignOptions that a Signer takes by value. The signer's first
 * SignAndVerify runs Prepare once, which settles where the key password and the CA certificates
 * come from and may write them to scratch files named after scratchBase. Each file is signed into
 * path.signing, renamed over path, then checked by CheckSignature against the CA path that Prepare
 * chose. The destructor deletes only the scratch files Prepare created.
 */
#include "tools/stubpack/signing.h"

#include "tools/stubpack/files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace stubpack {

namespace {

constexpr const char kSigner[] = "osslsigncode";

// The value after "label :" on a line of osslsigncode's report; empty when absent.
std::string ReportValue(const std::string& report, const std::string& label) {
    // Finds the first occurrence of label anywhere in the report. The value runs from the next
    // colon to the end of that line and is trimmed of spaces, tabs and CR. For "Current message
    // digest   : AB12\r\n" it yields "AB12". If the only colon is on a later line, or there is
    // none, the result is empty.
    size_t at = report.find(label);
    if (at == std::string::npos) return std::string();
    size_t colon = report.find(':', at);
    size_t end = report.find('\n', at);
    if (colon == std::string::npos || colon > end) return std::string();
    // When there is no newline, end is npos and npos as the length takes the rest of the report.
    std::string v = report.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
    size_t b = v.find_first_not_of(" \t\r"), e = v.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
}

// The last lines of a tool's output, for an error message.
std::string Tail(const std::string& output) {
    // Keeps only the last 600 characters, marked by a leading "...", strips trailing line ends and
    // prefixes ":\n" so the result can be appended directly to a message. Output that is empty or
    // only newlines adds nothing.
    std::string t = output.size() > 600 ? "..." + output.substr(output.size() - 600) : output;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.pop_back();
    return t.empty() ? std::string() : ":\n" + t;
}

std::string FailureText(int rc, const std::string& what, const std::string& output) {
    // A negative code is taken to mean the program never started. Any other non-zero code is
    // reported with the tail of its output. what may be empty, as CheckSignature passes it.
    if (rc < 0)
        return std::string(kSigner) + " could not be started (is it installed and on PATH?)";
    return std::string(kSigner) + " failed " + what + " (exit code " + std::to_string(rc) + ")" +
           Tail(output);
}

} // namespace

bool ReadSignOptions(Args& args, SignOptions& out, std::string& usage) {
    out.sign = args.Flag("--sign");
    bool any = false;
    any |= args.Value("--cert", out.cert);
    any |= args.Value("--key", out.key);
    any |= args.Value("--pkcs12", out.pkcs12);
    any |= args.Value("--sign-pass-file", out.passFile);
    any |= args.Value("--sign-pass-env", out.passEnv);
    any |= args.Value("--timestamp", out.timestamp);
    any |= args.Value("--ca", out.ca);
    out.extra = args.Values("--sign-arg");
    any |= !out.extra.empty();
    std::string pass;
    // --sign-pass is still read so that it is rejected with a reason, and this test runs before
    // the --sign test, so the reason is given even without --sign.
    if (args.Value("--sign-pass", pass)) {
        usage = "--sign-pass is not accepted: a password on a command line is visible to every "
                "process; use --sign-pass-file FILE or --sign-pass-env VARIABLE";
        return false;
    }
    if (!out.sign) {
        if (any)
            usage = "--cert, --key, --pkcs12, --sign-pass-*, --timestamp, --ca and "
                    "--sign-arg need --sign";
        // Without --sign the call succeeds only when no other signing option was given.
        return !any;
    }
    // A key pair and a PKCS#12 file exclude each other, and one complete source is required, so
    // --cert without --key fails at the next test.
    bool pair = !out.cert.empty() || !out.key.empty();
    if (pair && !out.pkcs12.empty()) {
        usage = "--sign takes --cert and --key or --pkcs12, not both";
        return false;
    }
    if (out.pkcs12.empty() && (out.cert.empty() || out.key.empty())) {
        usage = "--sign needs --cert FILE and --key FILE, or --pkcs12 FILE";
        return false;
    }
    if (!out.passFile.empty() && !out.passEnv.empty()) {
        usage = "give the key password by --sign-pass-file or by --sign-pass-env, not both";
        return false;
    }
    return true;
}

Signer::Signer(SignOptions options, std::string scratchBase)
    : opt_(std::move(options)), scratch_(std::move(scratchBase)) {}

Signer::~Signer() {
    std::error_code ec;
    // Only files Prepare created are removed: a password file taken from the environment and the
    // certificates extracted from a PKCS#12 file. The user's --sign-pass-file, --ca and --cert are
    // left alone.
    if (!passPath_.empty() && passPath_ != opt_.passFile) fs::remove(passPath_, ec);
    if (!caPath_.empty() && caPath_ != opt_.ca && caPath_ != opt_.cert) fs::remove(caPath_, ec);
}

bool Signer::Prepare(std::string& error) {
    // The work runs once per signer; later calls return at once.
    if (prepared_) return true;
    // Every input path that was given must be an existing regular file before anything is written.
    for (const std::string* f : {&opt_.cert, &opt_.key, &opt_.pkcs12, &opt_.passFile, &opt_.ca})
        if (!f->empty() && !fs::is_regular_file(*f)) {
            error = "cannot read " + *f + " (signing)";
            return false;
        }
    passPath_ = opt_.passFile;
    if (!opt_.passEnv.empty()) {
        const char* value = std::getenv(opt_.passEnv.c_str());
        if (!value) {
            error = "the environment variable " + opt_.passEnv + " (key password) is not set";
            return false;
        }
        // Only the owner may read it, and it goes when the signer does.
        passPath_ = scratch_ + ".pass";
        // The file is created empty and restricted to the owner before the password goes into it,
        // so it does not hold the password under default permissions.
        std::ofstream(passPath_, std::ios::binary | std::ios::trunc);
        fs::permissions(passPath_, fs::perms::owner_read | fs::perms::owner_write);
        std::ofstream f(passPath_, std::ios::binary | std::ios::trunc);
        f << value;
        if (!f.flush()) {
            error = "cannot write " + passPath_;
            return false;
        }
    }
    // The CA is --ca, else the signing certificate itself. Both are empty only with --pkcs12 and
    // no --ca.
    caPath_ = !opt_.ca.empty() ? opt_.ca : opt_.cert;
    if (caPath_.empty()) {
        // A PKCS#12 file: its certificates are what the signature must chain to.
        caPath_ = scratch_ + ".ca";
        std::vector<std::string> cmd = {"openssl", "pkcs12", "-in",  opt_.pkcs12,
                                        "-nokeys", "-out",   caPath_};
        // Without a password file openssl gets an empty password (pass:); otherwise it reads the
        // password from the file.
        cmd.insert(cmd.end(), {"-passin", passPath_.empty() ? "pass:" : "file:" + passPath_});
        std::string output;
        int rc = RunProgram(cmd, &output);
        if (rc != 0) {
            error = "cannot read the certificates of " + opt_.pkcs12 +
                    (rc < 0 ? " (openssl could not be started)" : Tail(output));
            return false;
        }
    }
    prepared_ = true;
    return true;
}

bool Signer::SignAndVerify(const std::string& path, std::string& error) {
    if (!Prepare(error)) return false;
    // Signing writes to path.signing first, a suffix the signal handler and StagedPackage also
    // remove, so a failed signing leaves path intact.
    std::string signing = path + ".signing";
    std::vector<std::string> cmd = {kSigner, "sign"};
    if (!opt_.pkcs12.empty())
        cmd.insert(cmd.end(), {"-pkcs12", opt_.pkcs12});
    else
        cmd.insert(cmd.end(), {"-certs", opt_.cert, "-key", opt_.key});
    if (!passPath_.empty()) cmd.insert(cmd.end(), {"-readpass", passPath_});
    if (!opt_.timestamp.empty()) cmd.insert(cmd.end(), {"-ts", opt_.timestamp});
    // The --sign-arg values go before -in and -out, in the order given.
    cmd.insert(cmd.end(), opt_.extra.begin(), opt_.extra.end());
    cmd.insert(cmd.end(), {"-in", path, "-out", signing});
    std::string output;
    int rc = RunProgram(cmd, &output);
    std::error_code ec;
    if (rc != 0) {
        fs::remove(signing, ec);
        error = FailureText(rc, "to sign " + path, output);
        return false;
    }
    fs::rename(signing, path, ec);
    if (ec) {
        error = "cannot rename " + signing + ": " + ec.message();
        return false;
    }
    // After Prepare caPath_ is never empty, so a verified chain is required here as well as a
    // matching digest.
    SignatureCheck check = CheckSignature(path, caPath_);
    if (!check.ran || !check.digestMatches || !check.chainOk) {
        error = "the signed " + path + " does not verify against " + caPath_ + check.detail;
        return false;
    }
    return true;
}

SignatureCheck CheckSignature(const std::string& path, const std::string& ca) {
    SignatureCheck c;
    std::vector<std::string> cmd = {kSigner, "verify", "-in", path};
    if (!ca.empty()) cmd.insert(cmd.end(), {"-CAfile", ca});
    std::string output;
    int rc = RunProgram(cmd, &output);
    // ran means only that the tool started; a non-zero exit after starting is judged below.
    c.ran = rc >= 0;
    if (!c.ran) {
        c.detail = ": " + FailureText(rc, "", output);
        return c;
    }
    std::string current = ReportValue(output, "Current message digest");
    c.digestMatches =
        !current.empty() && current == ReportValue(output, "Calculated message digest");
    // With a CA given, any non-zero exit counts as a failed chain. Without one chainOk stays false
    // and does not by itself add detail.
    c.chainOk = !ca.empty() && rc == 0;
    if (!c.digestMatches || (!ca.empty() && !c.chainOk)) c.detail = Tail(output);
    return c;
}

} // namespace stubpack
