/*
 * Implements the build command. It gathers options from the command line and an optional build
 * file through Args, checks them, and fills a package::BuildOptions with the stub image, the
 * language, parameter and optional download blocks, the trailer bytes and the payload files. Every
 * option is read and Leftover is checked before the stub or payload is read, so usage errors
 * return 2 early. The package is then built at a staging path, signed and re-checked when asked,
 * and only then committed to the output. Helpers in the unnamed namespace turn language files and
 * item lists into stored blocks, scramble tokens and draw the progress line.
 */
#include "core/package/entry.h"
#include "core/package/format.h"
#include "core/package/tgfileinfo.h"
#include "core/package/token.h"
#include "core/package/trailer.h"
#include "core/package/writer.h"
#include "core/util/ksub.h"
#include "tools/stubpack/build_config.h"
#include "tools/stubpack/commands.h"
#include "tools/stubpack/default_stub.h"
#include "tools/stubpack/files.h"
#include "tools/stubpack/package_check.h"
#include "tools/stubpack/payload_scan.h"
#include "tools/stubpack/signing.h"
#include "tools/stubpack/staged_output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace stubpack {

namespace {

// Written to stdout unchanged by --help, which returns 0 before any other option is read.
const char kBuildHelp[] =
    "usage: stubpack build --out FILE [--payload DIR] [OPTIONS]\n"
    "       stubpack build --config FILE [OPTIONS]\n"
    "\n"
    "Appends a package to a copy of the stub: the language and parameter blocks\n"
    "(and a download block when any --download-* option is given), every file\n"
    "below DIR as a payload entry, and the trailer.\n"
    "\n"
    "input and output:\n"
    "  --config FILE           build file: \"option = value\" lines (names without\n"
    "                          \"--\", flags as true/false, paths relative to FILE);\n"
    "                          options on the command line override it\n"
    "  --out FILE              package to write (part files FILE.001, ... with --disk-size)\n"
    "  --stub FILE             stub executable (default: stub.exe beside stubpack, else\n"
    "                          dist/stub.exe of the checkout stubpack was built in)\n"
    "  --payload DIR           payload folder, read recursively\n"
    "  --exclude PATTERN       leave out matching paths (repeatable): \"*\", \"?\", \"[a-z]\"\n"
    "                          within a name, \"**\" across folders; a pattern without\n"
    "                          \"/\" is tried on each name, one with \"/\" on the whole path\n"
    "  --dot-files             pack names starting with \".\" (left out otherwise)\n"
    "  --lang FILE             language file: first line its name, then key=value lines;\n"
    "                          repeat for more languages\n"
    "  --run NAME              payload file to start after extraction (default Engine.exe\n"
    "                          when the payload has one at its top)\n"
    "  --run-args TEXT         arguments stored after the run marker\n"
    "  --no-run                mark no file to run\n"
    "parameter block:\n"
    "  --update-location TEXT  item 0: where the agent fetches its descriptor\n"
    "  --descriptor NAME       item 1: update descriptor file name\n"
    "  --agent-name NAME       item 2: file name of the agent program\n"
    "  --token TEXT            item 3: secret token in plain text (stored scrambled)\n"
    "  --hidden                item 4 = 1: run hidden\n"
    "download block (web-download stub):\n"
    "  --download-source TEXT  item 0: URL base or folder of the setup file\n"
    "  --download-file NAME    item 1: setup file name\n"
    "  --always-download       item 2 = 1\n"
    "  --download-token TEXT   item 3: token in plain text (stored scrambled)\n"
    "  --setup-file PATH       the setup file: item 4 is its size (item 1 its name\n"
    "                          unless --download-file is given)\n"
    "  --setup-size BYTES      item 4 given directly\n"
    "trailer:\n"
    "  --web-download          byte 66: web-download stub (no payload)\n"
    "  --ask-download          byte 67: ask before downloading\n"
    "  --agent-copy            byte 68: write the agent copy while extracting\n"
    "  --agent                 byte 69: this executable is an auto-update agent\n"
    "  --space-message         flag bit 0: always show the space message\n"
    "  --activity-bar          flag bit 3: show the activity bar while extracting\n"
    "  --trace-log             flag bit 4: write the trace log (agents)\n"
    "  --flags N               further bits of flag byte 65 (0..255)\n"
    "  --set-byte OFFSET=VALUE a reserved trailer byte (0, 2, 3, 20..27, 64)\n"
    "compression and layout:\n"
    "  --mtime TIME            every entry's date: seconds since 1970 or\n"
    "                          YYYY-MM-DD[THH:MM[:SS]], UTC (default: SOURCE_DATE_EPOCH\n"
    "                          when set, else each file's local modification time)\n"
    "  --level N               zlib level 0..9 (default 6)\n"
    "  --threads N             compression threads (default: all cores)\n"
    "  --disk-size SIZE        split into a first-disk stub and part files of at most\n"
    "                          SIZE bytes per disk (suffix K, M or G)\n"
    "signing (osslsigncode; the output is replaced only once the signature verifies):\n"
    "  --sign                  sign the package (with --disk-size: the first-disk stub\n"
    "                          and part 1)\n"
    "  --cert FILE --key FILE  certificate (chain) and private key, PEM or DER\n"
    "  --pkcs12 FILE           certificate and key in one PKCS#12 file instead\n"
    "  --sign-pass-file FILE   the key password is the content of FILE\n"
    "  --sign-pass-env NAME    the key password is the environment variable NAME\n"
    "  --timestamp URL         RFC 3161 time-stamp server\n"
    "  --ca FILE               the signature must verify against these CA certificates\n"
    "                          (default: the --cert file, or the PKCS#12 certificates)\n"
    "  --sign-arg ARG          further osslsigncode sign argument (repeatable)\n"
    "output:\n"
    "  --quiet                 print nothing but errors\n"
    "  --verbose               list every packed file (size, stored name) on stdout\n"
    "A progress line (bytes packed) is shown on standard error when it is a terminal.\n"
    "Exit code 0 when written, 1 on failure (nothing is left behind), 2 on usage errors.\n";

// Turns a language file into one stored entry: the entry delimiter, the first non-blank,
// non-comment line as the language name, the delimiter again, then each key=value line followed by
// the delimiter. For the lines "English" and "ok=OK", with D as the entry delimiter, the entry is
// D English D ok=OK D. A line holding a byte 0 or either delimiter is refused, since it would
// split the entry or the list.
bool ReadLanguageFile(const std::string& path, std::string& entry, std::string& error) {
    std::string text;
    if (!ReadWholeFile(path, text)) {
        error = "cannot read language file " + path;
        return false;
    }
    std::string name;
    std::string pairs;
    size_t lineNo = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        // On a last line without a newline, the length npos takes the rest of the text.
        std::string line = text.substr(pos, nl == std::string::npos ? nl : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (unsigned char c : line)
            if (c == 0 || c == uint8_t(package::kLanguageEntryDelimiter) ||
                c == uint8_t(package::kLanguageListDelimiter)) {
                error = path + ":" + std::to_string(lineNo) + ": bytes 0x00..0x02 cannot be stored";
                return false;
            }
        // Only a '#' in the first column marks a comment; an indented one is read as data.
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
        if (name.empty()) {
            name = line;
            continue;
        }
        // Each line after the name needs an '=', but the value after it may be empty.
        if (line.find('=') == std::string::npos) {
            error = path + ":" + std::to_string(lineNo) + ": expected key=value";
            return false;
        }
        pairs += line;
        pairs += package::kLanguageEntryDelimiter;
    }
    if (name.empty()) {
        error = "language file " + path + " names no language";
        return false;
    }
    entry = std::string(1, package::kLanguageEntryDelimiter) + name +
            package::kLanguageEntryDelimiter + pairs;
    return true;
}

// Joins block items into one stored list, by default as "|a|b|c|" with a "|" before and after each
// item, so {"x", "", "1"} gives "|x||1|" and keeps the empty item. The list is accepted only when
// SUB::Count reads back as many items as were given.
bool BlockList(const std::vector<std::string>& items, std::string& list, std::string& error,
               const char* what) {
    for (const std::string& item : items)
        if (item.find('\0') != std::string::npos) {
            error = std::string(what) + " items cannot hold the byte 0";
            return false;
        }
    std::string joined("|");
    bool plain = true;
    for (const std::string& item : items) {
        if (item.find('|') != std::string::npos) plain = false;
        joined += item + "|";
    }
    // A "|" inside an item makes the list take another delimiter.
    list = plain ? joined : SUB::FromArray(items, false);
    if (SUB::Count(list) != int(items.size())) {
        error = std::string("the ") + what + " items cannot be delimited";
        return false;
    }
    return true;
}

// The padding of a scrambled token is random, except in a reproducible build:
// there it follows from the token and the build time, so equal inputs give
// equal bytes.
std::string Scramble(const std::string& plain, const int64_t* buildTime) {
    // In a reproducible build the seed is a 32-bit FNV-1a hash of the token, a "|" and the build
    // time, so equal inputs seed equally. Otherwise the seed comes from std::random_device. The
    // lambda hands ScrambleToken the low 8 bits of each generator output.
    std::mt19937 rng;
    if (buildTime) {
        uint32_t h = 2166136261u;
        for (char c : plain + "|" + std::to_string(*buildTime))
            h = (h ^ uint8_t(c)) * 16777619u;
        rng.seed(h);
    } else {
        rng.seed(std::random_device{}());
    }
    return package::ScrambleToken(plain, [&rng] { return uint8_t(rng()); });
}

// Bytes packed so far, redrawn in place: only on a terminal, so that logs of
// a CI run get no carriage returns.
class ProgressLine {
  public:
    // Active only when output is not quiet and standard error is a terminal; start_ records when
    // packing began.
    explicit ProgressLine(bool quiet)
        : active_(!quiet && isatty(fileno(stderr))), start_(Clock::now()) {}
    // Once progress has been drawn, a closing newline keeps later error output off the redrawn
    // line.
    ~ProgressLine() {
        if (shown_) std::fputc('\n', stderr);
    }
    void Update(uint64_t done, uint64_t total) {
        if (!active_) return;
        auto now = Clock::now();
        // Short builds show none.
        if (now - start_ < std::chrono::milliseconds(500) ||
            now - last_ < std::chrono::milliseconds(250))
            return;
        last_ = now;
        shown_ = true;
        // A total of 0 shows 100%. Sizes are whole MiB, found by shifting right 20 bits, so 300
        // MiB of 600 MiB reads " 50%  300 / 600 MB".
        std::fprintf(stderr, "\rstubpack: packing %3d%%  %llu / %llu MB",
                     total ? int(done * 100 / total) : 100, (unsigned long long)(done >> 20),
                     (unsigned long long)(total >> 20));
        std::fflush(stderr);
    }

  private:
    using Clock = std::chrono::steady_clock;
    bool active_, shown_ = false;
    Clock::time_point start_, last_;
};

} // namespace

// Returns the exit code: 0 when written, 1 on failure, 2 on usage errors. No positional arguments
// are read, so any argument that takes no option is reported by Leftover as a usage error.
int BuildCommand(Args& args) {
    if (args.Help()) {
        std::fputs(kBuildHelp, stdout);
        return 0;
    }
    bool configUsage = false;
    std::string error;
    // Must run before any option is read, since the build file's values become the defaults that
    // Value and Flag fall back on. A malformed file is a usage error (2); an unreadable one is a
    // failure (1).
    if (!LoadBuildConfig(args, error, configUsage))
        return Fail("build: " + error, configUsage ? 2 : 1);
    package::BuildOptions opt;
    std::string out, stubPath, payloadDir, runName, runArgs, text;
    if (!args.Value("--out", out)) return Fail("build: --out FILE is required", 2);
    bool haveStub = args.Value("--stub", stubPath);
    bool hasPayload = args.Value("--payload", payloadDir);
    bool haveRun = args.Value("--run", runName);
    args.Value("--run-args", runArgs);
    bool noRun = args.Flag("--no-run");
    std::vector<std::string> langFiles = args.Values("--lang");

    std::string params[package::kBlockItemCount], dl[package::kBlockItemCount];
    args.Value("--update-location", params[package::param::kUpdateLocation]);
    args.Value("--descriptor", params[package::param::kDescriptorName]);
    args.Value("--agent-name", params[package::param::kAgentName]);
    std::string token, dlToken, setupFile, setupSize;
    bool hasToken = args.Value("--token", token);
    params[package::param::kRunHidden] = args.Flag("--hidden") ? "1" : "0";

    // dlAny alone decides whether a download block is written. --always-download counts toward it
    // even though it is a flag.
    bool dlAny = false;
    dlAny |= args.Value("--download-source", dl[package::download::kSource]);
    dlAny |= args.Value("--download-file", dl[package::download::kSetupFile]);
    bool always = args.Flag("--always-download");
    dlAny |= always;
    dl[package::download::kAlwaysDownload] = always ? "1" : "0";
    bool hasDlToken = args.Value("--download-token", dlToken);
    dlAny |= hasDlToken;
    bool hasSetupFile = args.Value("--setup-file", setupFile);
    bool hasSetupSize = args.Value("--setup-size", setupSize);
    dlAny |= hasSetupFile || hasSetupSize;

    package::PackageTrailer& t = opt.trailer;
    bool web = args.Flag("--web-download");
    t.SetByte(package::field::kWebDownload, web);
    t.SetByte(package::field::kAskDownload, args.Flag("--ask-download"));
    t.SetByte(package::field::kWriteAgentCopy, args.Flag("--agent-copy"));
    t.SetByte(package::field::kIsAgent, args.Flag("--agent"));
    t.SetFlag(package::flag::kAlwaysShowSpace, args.Flag("--space-message"));
    t.SetFlag(package::flag::kActivityBar, args.Flag("--activity-bar"));
    t.SetFlag(package::flag::kTraceLog, args.Flag("--trace-log"));
    uint64_t n;
    // The --flags bits are ORed into the flag byte after the named flag options have set theirs,
    // so both survive; --activity-bar with --flags 1 leaves both bits set.
    if (args.Value("--flags", text)) {
        if (!ParseUInt(text, 255, n)) return Fail("build: --flags needs a number 0..255", 2);
        t.SetByte(package::field::kFlags, uint8_t(t.Flags() | n));
    }
    for (const std::string& sb : args.Values("--set-byte")) {
        size_t eq = sb.find('=');
        uint64_t off, val;
        // Offsets above 73 fail to parse, and the rest are then limited to the reserved list.
        // Repeats apply in order, so the last value given for an offset wins.
        if (eq == std::string::npos || !ParseUInt(sb.substr(0, eq), 73, off) ||
            !ParseUInt(sb.substr(eq + 1), 255, val))
            return Fail("build: --set-byte needs OFFSET=VALUE", 2);
        bool reserved = off == 0 || off == 2 || off == 3 || (off >= 20 && off <= 27) || off == 64;
        if (!reserved)
            return Fail("build: byte " + std::to_string(off) +
                            " is not a reserved trailer byte (0, 2, 3, 20..27, 64)",
                        2);
        t.SetByte(size_t(off), uint8_t(val));
    }
    if (args.Value("--level", text)) {
        if (!ParseUInt(text, 9, n)) return Fail("build: --level needs 0..9", 2);
        opt.level = int(n);
    }
    if (args.Value("--threads", text)) {
        // ParseUInt caps the count at 256, and zero is refused separately.
        if (!ParseUInt(text, 256, n) || n == 0) return Fail("build: --threads needs 1..256", 2);
        opt.threads = unsigned(n);
    }
    if (args.Value("--disk-size", text) && !ParseSize(text, opt.diskSize))
        return Fail("build: --disk-size needs a size such as 650M", 2);
    SignOptions signing;
    std::string usage;
    if (!ReadSignOptions(args, signing, usage)) return Fail("build: " + usage, 2);
    Verbosity verbosity;
    if (!ReadVerbosity(args, verbosity)) return Fail("build: --quiet or --verbose, not both", 2);
    // A fixed date for every entry: --mtime, else SOURCE_DATE_EPOCH.
    int64_t buildTime = 0;
    bool fixedTime = false;
    if (args.Value("--mtime", text)) {
        if (!ParseBuildTime(text, buildTime))
            return Fail("build: --mtime needs seconds since 1970 or YYYY-MM-DD[THH:MM[:SS]] (UTC)",
                        2);
        fixedTime = true;
    } else if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        // Any text holding a '-' is refused, which keeps the variable to plain seconds even though
        // ParseBuildTime also accepts the date form.
        if (!ParseBuildTime(epoch, buildTime) || std::string(epoch).find('-') != std::string::npos)
            return Fail("build: SOURCE_DATE_EPOCH must be seconds since 1970", 2);
        fixedTime = true;
    }
    // A DOS time of 0 is taken as the sign that the build time cannot be stored in an entry's
    // date.
    if (fixedTime && DosTimeOfEpoch(buildTime) == 0)
        return Fail("build: the build time lies outside 1980..2107, which entries cannot hold", 2);
    ScanOptions scan;
    scan.dotFiles = args.Flag("--dot-files");
    scan.excludes = args.Values("--exclude");
    // Every option has been read by here, so anything left is unknown, incomplete or positional.
    std::string left = args.Leftover();
    if (!left.empty()) return Fail("build: " + left, 2);
    if (web && hasPayload) return Fail("build: a web-download stub carries no payload", 2);
    if (web && !dlAny) return Fail("build: --web-download needs the --download-* options", 2);

    // Without --stub, FindDefaultStub searches and lists where it looked. An empty list falls back
    // to naming stubpack's own folder in the message.
    if (!haveStub) {
        std::vector<std::string> tried;
        if (!FindDefaultStub(stubPath, tried)) {
            std::string places;
            for (const std::string& t : tried)
                places += (places.empty() ? "" : ", ") + t;
            return Fail("build: no --stub given and no stub.exe found (looked for " +
                            (places.empty() ? std::string("stubpack's own folder") : places) + ")",
                        2);
        }
    }
    if (!ReadWholeFile(stubPath, opt.stubImage))
        return Fail("cannot read the stub " + stubPath + ": " + std::strerror(errno));
    for (const std::string& lf : langFiles) {
        std::string entry;
        if (!ReadLanguageFile(lf, entry, error)) return Fail(error);
        // The block opens with one list delimiter, and each entry is followed by another, so two
        // files give L E1 L E2 L. Without --lang the block stays empty.
        if (opt.languageBlock.empty()) opt.languageBlock = package::kLanguageListDelimiter;
        opt.languageBlock += entry + package::kLanguageListDelimiter;
    }
    // Empty items are stored as such; a present key with an empty value is "no token".
    const int64_t* seed = fixedTime ? &buildTime : nullptr;
    // Without --token the item stays empty. With it, the scrambled form is stored, its padding
    // seeded by the fixed build time when there is one.
    if (hasToken) params[package::param::kToken] = Scramble(token, seed);
    std::vector<std::string> items(params, params + package::kBlockItemCount);
    if (!BlockList(items, opt.parameterBlock, error, "parameter block")) return Fail(error);

    if (dlAny) {
        if (hasDlToken) dl[package::download::kToken] = Scramble(dlToken, seed);
        // --setup-file wins over --setup-size, which is then ignored. The size is read from the
        // file itself, and the file name fills item 1 unless --download-file gave a non-empty one.
        if (hasSetupFile) {
            std::error_code ec;
            uint64_t size = fs::file_size(setupFile, ec);
            if (ec) return Fail("cannot read the setup file " + setupFile);
            dl[package::download::kSetupSize] = std::to_string(size);
            if (dl[package::download::kSetupFile].empty())
                dl[package::download::kSetupFile] = fs::path(setupFile).filename().string();
        } else if (hasSetupSize) {
            // The text is only checked as a number; it is then stored exactly as written, leading
            // zeros included.
            if (!ParseUInt(setupSize, UINT64_MAX, n))
                return Fail("build: --setup-size needs a number", 2);
            dl[package::download::kSetupSize] = setupSize;
        }
        std::vector<std::string> d(dl, dl + package::kBlockItemCount);
        opt.hasDownloadBlock = true;
        if (!BlockList(d, opt.downloadBlock, error, "download block")) return Fail(error);
    }

    if (hasPayload && !ScanPayload(payloadDir, scan, opt.files, error)) return Fail(error);
    // A fixed build time replaces every scanned file's own modification date.
    if (fixedTime)
        for (package::PayloadFile& f : opt.files)
            f.dosTime = DosTimeOfEpoch(buildTime);
    if (!noRun) {
        std::string want = haveRun ? runName : "Engine.exe";
        // '/' in the wanted name becomes '\\' before it is compared with stored names. Only the
        // first matching file is marked to run.
        std::replace(want.begin(), want.end(), '/', '\\');
        bool found = false;
        for (package::PayloadFile& f : opt.files)
            if (SameText(f.storedName, want)) {
                f.run = found = true;
                f.runArgs = runArgs;
                break;
            }
        // Only an explicit --run must be found; a payload without the default Engine.exe simply
        // marks no file to run.
        if (haveRun && !found) return Fail("build: --run " + runName + " is not in the payload");
        // The run arguments are checked only when a file was marked, and they may hold neither '|'
        // nor the byte 0.
        if (found && runArgs.find_first_of(std::string("|\0", 2)) != std::string::npos)
            return Fail("build: --run-args cannot hold '|'");
    }

    bool quiet = verbosity == Verbosity::Quiet;
    ProgressLine progress(quiet);
    opt.progress = [&progress](uint64_t done, uint64_t total) { progress.Update(done, total); };
    package::BuildResult result;
    // Staging left over from an earlier run is removed first. The package is then built under the
    // staging path and reaches out only through Commit, which runs after building and any signing
    // succeed.
    RemoveStaleStaging(out);
    StagedPackage staged(out);
    // Messages name the output, not its staging name.
    auto failStaged = [&](std::string message) {
        // Every occurrence is replaced, not just the first, since a message may name the staging
        // path more than once.
        for (size_t at; (at = message.find(staged.Path())) != std::string::npos;)
            message.replace(at, staged.Path().size(), out);
        return Fail(message);
    };
    if (!package::BuildPackage(opt, staged.Path(), result, error)) return failStaged(error);
    if (signing.sign) {
        Signer signer(signing, staged.Path());
        // The first-disk stub and part 1 are executables; later parts are data only.
        for (size_t i = 0; i < result.outputs.size() && i < 2; ++i)
            if (!signer.SignAndVerify(result.outputs[i], error)) return failStaged(error);
        // The signed files must still read as the same, sound package.
        CheckOptions check;
        check.threads = opt.threads;
        // The check reads the staged files after signing, so a signature that disturbed the
        // package stops the build before Commit. Only the first problem found is reported.
        CheckReport report = CheckPackage(staged.Path(), check);
        if (!report.Ok())
            return failStaged("the signed package does not verify: " + report.problems[0]);
    }
    if (!staged.Commit(result.outputs, error)) return Fail(error);
    // The listing comes after Commit, so it is printed only for a package that was written.
    if (verbosity == Verbosity::Verbose)
        for (const package::PayloadFile& f : opt.files)
            std::printf("%12llu  %s\n", (unsigned long long)f.size, f.storedName.c_str());
    if (!quiet) {
        // Part files are counted as every output after the first; with a single output, nothing is
        // added to the line.
        std::printf("wrote %s: %zu files, %zu entries%s\n", out.c_str(), opt.files.size(),
                    result.entries.size(),
                    result.outputs.size() > 1
                        ? (", " + std::to_string(result.outputs.size() - 1) + " part files").c_str()
                        : "");
    }
    return 0;
}

} // namespace stubpack
