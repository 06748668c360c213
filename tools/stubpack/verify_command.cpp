/*
 * Implements the verify subcommand: it parses its options into CheckOptions, runs CheckPackage on
 * the single FILE and reports what it found. Usage errors return 2 before any checking. Each
 * problem found is printed on its own, followed by a count. A sound package gets a one-line
 * summary unless --quiet is given.
 */
#include "tools/stubpack/commands.h"
#include "tools/stubpack/package_check.h"

#include <cstdio>

namespace stubpack {

namespace {

const char kVerifyHelp[] =
    "usage: stubpack verify FILE [--ca FILE] [--threads N] [--quiet | --verbose]\n"
    "\n"
    "Tests a package without writing anything: every part file is there, every\n"
    "block and length is consistent, every entry inflates (zlib's checksum), the\n"
    "check value holds where the format has one, the file count and space values\n"
    "match the entries, and a signed file's Authenticode digest matches (with --ca,\n"
    "its chain to those certificates too). FILE may be a package, a first-disk stub\n"
    "or a .001 part file.\n"
    "\n"
    "Not detectable without a signature: a changed byte inside a stored (not\n"
    "compressed) entry or in the stub image of a package over 51200 bytes.\n"
    "\n"
    "  --ca FILE      the signature must chain to these CA certificates\n"
    "  --threads N    entries inflated in parallel (default: all cores)\n"
    "  --verbose      list every entry checked\n"
    "  --quiet        print nothing when the package is sound\n"
    "Exit code 0 when sound, 1 with each problem named on standard error.\n";

} // namespace

int VerifyCommand(Args& args) {
    if (args.Help()) {
        std::fputs(kVerifyHelp, stdout);
        return 0;
    }
    CheckOptions options;
    args.Value("--ca", options.ca);
    std::string text;
    uint64_t n;
    if (args.Value("--threads", text)) {
        // Zero is refused here, which matches the 1..256 range named in the message.
        if (!ParseUInt(text, 256, n) || n == 0) return Fail("verify: --threads needs 1..256", 2);
        options.threads = unsigned(n);
    }
    Verbosity verbosity;
    if (!ReadVerbosity(args, verbosity)) return Fail("verify: --quiet or --verbose, not both", 2);
    bool quiet = verbosity == Verbosity::Quiet, verbose = verbosity == Verbosity::Verbose;
    std::vector<std::string> pos = args.Positional();
    std::string left = args.Leftover();
    if (!left.empty()) return Fail("verify: " + left, 2);
    if (pos.size() != 1) return Fail("verify: expected one FILE (try --help)", 2);
    if (verbose)
        options.entry = [](const std::string&, const std::string& name, uint64_t size) {
            std::printf("  %12llu  %s\n", (unsigned long long)size, name.c_str());
        };
    CheckReport r = CheckPackage(pos[0], options);
    // Each problem is printed on its own line before the summary count, for example "FILE: 2
    // problems".
    for (const std::string& p : r.problems)
        Fail("verify: " + p);
    if (!r.Ok())
        return Fail(pos[0] + ": " + std::to_string(r.problems.size()) + " problem" +
                    (r.problems.size() == 1 ? "" : "s"));
    if (!quiet) {
        // A signed package is reported as chain-verified only when CheckPackage says the chain was
        // checked; otherwise only the digest was compared.
        std::string sig = !r.signedFiles ? "not signed"
                          : r.chainChecked
                              ? "signature verified against " + options.ca
                              : "signature digest matches (chain not checked: give --ca)";
        // The part count gets a plural s unless it is exactly one, as the problem count does
        // above.
        std::printf("%s: ok: %d part%s, %zu entries, %zu files, %llu bytes; %s\n", pos[0].c_str(),
                    r.parts, r.parts == 1 ? "" : "s", r.entries, r.files,
                    (unsigned long long)r.contentBytes, sig.c_str());
    }
    return 0;
}

} // namespace stubpack
