/*
 * Implements the inspect, extract and token commands and the shared Fail that prints an error on
 * stderr and returns an exit code. Inspect and extract open the given file, read its trailer
 * through TGFileInfo, move from a first-disk stub to part 1, then hand a visitor to WalkPackage
 * with StdPartFiles: InspectVisitor prints each part, block and entry as it is met, while
 * ExtractVisitor writes entries to staged files and commits each only once all its pieces are
 * complete. WalkFailure turns the walk's result into a message and exit code. Usage errors return
 * 2, other failures 1 or Fail's code.
 */
#include "core/package/entry.h"
#include "core/package/tgfileinfo.h"
#include "core/package/token.h"
#include "core/package/trailer.h"
#include "core/package/walk.h"
#include "core/util/ksub.h"
#include "tools/stubpack/commands.h"
#include "tools/stubpack/files.h"
#include "tools/stubpack/package_description.h"
#include "tools/stubpack/part_files.h"
#include "tools/stubpack/staged_output.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>

namespace fs = std::filesystem;

namespace stubpack {

#ifdef _WIN32
constexpr const char kNullDevice[] = "NUL";
#else
constexpr const char kNullDevice[] = "/dev/null";
#endif

// Each message gets the stubpack: prefix and a newline; callers pass the returned code on as the
// exit code.
int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "stubpack: %s\n", message.c_str());
    return code;
}

namespace {

const char kInspectHelp[] =
    "usage: stubpack inspect FILE [--reveal] [--json] [--quiet | --verbose]\n"
    "\n"
    "Shows the trailer fields and flags, the header blocks, every payload entry\n"
    "(name, date, stored or compressed, sizes, run marker), the check-value verdict\n"
    "and the part chain of a multi-disk set. FILE may be a first-disk stub, a part\n"
    "file or a package. Tokens are shown scrambled unless --reveal is given.\n"
    "\n"
    "  --json     one JSON object: trailer, parts, blocks, entries (name, size,\n"
    "             method, date), run entry, signature presence; tokens scrambled\n"
    "  --verbose  also every block's offset and stored length\n"
    "  --quiet    print nothing; the exit code gives the verdict\n"
    "Exit code 1 when the package is damaged (check value, entries, parts).\n";

const char kExtractHelp[] =
    "usage: stubpack extract FILE DIR [--quiet | --verbose]\n"
    "\n"
    "Writes every payload entry of FILE (following its part files) into DIR, as\n"
    "the stub does: same-name entries are appended in order, file times come from\n"
    "the entries. Files already in DIR with a payload name are replaced. Entries\n"
    "whose names would leave DIR or name a device are skipped and reported.\n"
    "  --verbose  name every file written (stdout)\n"
    "  --quiet    no summary line; problems are still reported on stderr\n"
    "Exit code 1 on a failed check value, damaged or skipped entry or missing part file.\n";

const char kTokenHelp[] =
    "usage: stubpack token [TEXT] [--random N] [--reveal SCRAMBLED] [--quiet | --verbose]\n"
    "\n"
    "Prints the scrambled form of TEXT, or of a random token of N hex digits\n"
    "(default 16) when no TEXT is given; --reveal prints the plain value of a\n"
    "scrambled text (exit code 1 when it cannot be revealed).\n"
    "  --quiet    only the scrambled text (not the random token's plain value)\n"
    "  --verbose  the plain value before the scrambled text also for a given TEXT\n";

// The same DOS layout as the JSON form, but with a space before the time and a dash for zero, for
// the text listing.
std::string DosTimeText(uint32_t t) {
    if (t == 0) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u", ((t >> 25) & 0x7F) + 1980,
                  (t >> 21) & 0x0F, (t >> 16) & 0x1F, (t >> 11) & 0x1F, (t >> 5) & 0x3F,
                  (t & 0x1F) * 2);
    return b;
}

std::string YesNo(bool b) {
    return b ? "yes" : "no";
}

void PrintBlockItems(const char* title, const std::string& block, const char* const names[],
                     int tokenItem, bool reveal) {
    std::printf("%s (%zu bytes):\n", title, block.size());
    for (int i = 0; i < package::kBlockItemCount; ++i) {
        std::string v = SUB::Get(block, i, "");
        // Only the token item is revealed, only when asked and non-empty; a token that cannot be
        // revealed stays scrambled with a note.
        if (i == tokenItem && !v.empty() && reveal) {
            auto plain = package::RevealToken(v);
            v = plain ? *plain + " (revealed)" : v + " (cannot be revealed)";
        }
        // Printable is applied to every value before it reaches the terminal.
        std::printf("  %d %-16s %s\n", i, names[i], package::Printable(v).c_str());
    }
}

const char* ResultText(package::EntryResult r) {
    switch (r) {
    case package::EntryResult::Ok:
        return "ok";
    case package::EntryResult::Skipped:
        return "skipped (no header)";
    case package::EntryResult::Truncated:
        return "TRUNCATED";
    case package::EntryResult::InflateError:
        return "INFLATE ERROR";
    case package::EntryResult::Stopped:
        return "stopped";
    }
    return "?";
}

// Prints as the walk goes and never stops it, so damage in one part or entry does not hide the
// rest; damaged collects failed check values, bad entries and blocks past a part's end.
class InspectVisitor : public package::PackageVisitor {
  public:
    explicit InspectVisitor(bool blocks) : blocks_(blocks) {}
    bool damaged = false;
    bool Part(const package::PartInfo& p, package::ByteSource& src) override {
        std::printf(
            "part %d: %s (%lld bytes, package end %llu), check value %u, computed %u: %s%s\n",
            p.number, p.path.c_str(), (long long)src.Size(), (unsigned long long)p.end,
            p.trailer.CheckValue(), p.computedCheck, p.checkPassed ? "passes" : "FAILS",
            p.trailer.Flag(package::flag::kMorePartsFollow) ? ", more parts follow" : "");
        if (!p.checkPassed) damaged = true;
        return true;
    }
    bool Block(const package::PartInfo& p, package::ByteSource& src,
               const package::BlockInfo& b) override {
        // Block lines, header blocks included, appear only with --verbose; entry lines appear
        // either way.
        if (blocks_)
            std::printf("  block %d at %llu: %s, %u bytes stored\n", b.counter,
                        (unsigned long long)b.block.offset,
                        b.isHeader           ? "header"
                        : b.block.compressed ? "compressed"
                                             : "stored",
                        b.block.length);
        if (b.isHeader) return true;
        package::MeasuringSink sink;
        std::string error;
        package::EntryResult r = package::DecodeEntry(src, b.block, sink, error);
        if (r != package::EntryResult::Ok && r != package::EntryResult::Skipped) damaged = true;
        // The strings built inside the argument list live until printf returns, so their c_str
        // pointers stay valid; the status text follows only for results other than Ok.
        std::printf(
            "  %4d  %-10s %10u -> %10llu  %s  %s%s%s%s\n", b.counter - 2,
            b.block.compressed ? "compressed" : "stored", b.block.length,
            (unsigned long long)sink.size, DosTimeText(sink.header.dosTime).c_str(),
            package::Printable(sink.header.name).c_str(),
            sink.header.runEntry.empty()
                ? ""
                : ("  [run: " + package::Printable(sink.header.runEntry) + "]").c_str(),
            r == package::EntryResult::Ok ? "" : "  ",
            r == package::EntryResult::Ok
                ? ""
                : (std::string(ResultText(r)) + (error.empty() ? "" : ": " + error)).c_str());
        return true;
    }
    bool BlockPastEnd(const package::PartInfo&, const package::StoredBlock& b) override {
        damaged = true;
        std::printf("  block at %llu: length %u runs past the end of the part (%u bytes there)\n",
                    (unsigned long long)b.offset, b.length, b.available);
        return true;
    }

  private:
    bool blocks_;
};

// The walk's verdict as stubpack reports it; 0 when every part was read.
int WalkFailure(package::WalkResult r, const std::string& error) {
    switch (r) {
    case package::WalkResult::Missing:
        return Fail("part file missing: " + error);
    case package::WalkResult::CheckFailed:
        return Fail("check value fails: " + error);
    case package::WalkResult::TooManyParts:
        return Fail(error);
    case package::WalkResult::Done:
    case package::WalkResult::Stopped:
        break;
    }
    return 0;
}

} // namespace

int InspectCommand(Args& args) {
    if (args.Help()) {
        std::fputs(kInspectHelp, stdout);
        return 0;
    }
    bool reveal = args.Flag("--reveal"), json = args.Flag("--json");
    Verbosity verbosity;
    if (!ReadVerbosity(args, verbosity)) return Fail("inspect: --quiet or --verbose, not both", 2);
    std::vector<std::string> pos = args.Positional();
    std::string left = args.Leftover();
    if (!left.empty()) return Fail("inspect: " + left, 2);
    if (pos.size() != 1) return Fail("inspect: expected one FILE (try --help)", 2);
    // --json always prints everything scrambled and has no quiet or verbose form, so these
    // combinations are usage errors with exit code 2.
    if (json && (reveal || verbosity != Verbosity::Normal))
        return Fail("inspect: --json shows everything, scrambled; it takes no other option", 2);
    const std::string& path = pos[0];
    if (json) return InspectJson(path);
    // Quiet: the same checks, their report thrown away.
    if (verbosity == Verbosity::Quiet && !std::freopen(kNullDevice, "w", stdout))
        return Fail("inspect: cannot silence the output");
    package::StdFileSource src(path);
    // With --quiet, stdout already points at the null device here, so every printf below is
    // discarded and only stderr and the exit code remain.
    if (!src.IsOpen()) return Fail("cannot read " + path);
    package::TGFileInfo info(src);
    const package::PackageTrailer& t = info.Trailer();
    bool image = package::IsExecutableImage(src);
    uint64_t ptr = package::ReadPackageEndPointer(src);
    std::printf("file: %s (%lld bytes)\n", path.c_str(), (long long)src.Size());
    std::printf("executable image (MZ, PE at 256): %s\n", YesNo(image).c_str());
    // Bytes past the package end are counted as signature: a 10,000-byte file with end pointer
    // 9,000 adds 1000 bytes of signature; a zero pointer or one at or beyond the file size adds
    // nothing.
    std::printf("package end pointer: %llu%s\n", (unsigned long long)ptr,
                ptr && ptr < uint64_t(src.Size())
                    ? (" (" + std::to_string(uint64_t(src.Size()) - ptr) +
                       " bytes of signature after the package)")
                          .c_str()
                    : "");
    if (!t.MagicMatches()) {
        std::printf("trailer: magic %08X does not match: not a package\n", t.Magic());
        // Not a package: the lines above were still printed, and the exit code is 1.
        return 1;
    }
    uint32_t computed = package::ComputeCheckValue(src, t.Size());
    std::printf("trailer: size %u, header blocks %d, package start %u, payload files %u\n",
                t.Size(), t.BlockCount(), t.PackageStart(), t.FileCount());
    std::printf("check value: %u, computed %u: %s\n", t.CheckValue(), computed,
                package::CheckValuePasses(computed, t.CheckValue()) ? "passes" : "FAILS");
    std::printf("flags 0x%02X: space-message %s, more-parts %s, first-disk %s, activity-bar %s, "
                "trace-log %s\n",
                t.Flags(), YesNo(info.AlwaysShowSpaceMessage()).c_str(),
                YesNo(info.MorePartsFollow()).c_str(), YesNo(info.IsFirstDisk()).c_str(),
                YesNo(info.ShowActivityBar()).c_str(), YesNo(info.WriteTraceLog()).c_str());
    std::printf("web-download %s, ask-download %s, agent-copy %s, agent %s\n",
                YesNo(info.IsWebDownload()).c_str(), YesNo(info.AskBeforeDownload()).c_str(),
                YesNo(info.WriteAgentCopy()).c_str(), YesNo(info.IsAutoUpdateAgent()).c_str());
    std::printf("reserved bytes: 0=%u 2=%u 3=%u 20..27=", t.Byte(0), t.Byte(2), t.Byte(3));
    for (size_t i = 20; i < 28; ++i)
        std::printf("%02X", t.Byte(i));
    std::printf(" 64=%u\n", t.Byte(64));
    static const char* const kClusters[] = {"<512", "512", "1K",  "2K",   "4K",
                                            "8K",   "16K", "32K", ">=64K"};
    std::printf("space required:");
    // kClusters labels the space values by index, so it needs an entry for each of the
    // kSpaceValueCount values.
    for (int i = 0; i < package::kSpaceValueCount; ++i)
        std::printf(" %s=%u", kClusters[i], t.SpaceValue(i));
    std::printf("\n");

    const std::string& lang = info.LanguageBlock();
    int langs = SUB::Count(lang);
    std::printf("language block (%zu bytes): %d languages\n", lang.size(), langs);
    // Each language entry is a list of items: item 0 is printed as the label and the rest follow
    // on the same line.
    for (int i = 0; i < langs; ++i) {
        std::string entry = SUB::Get(lang, i, "");
        std::printf("  %s:", package::Printable(SUB::Get(entry, 0, "")).c_str());
        for (int k = 1; k < SUB::Count(entry); ++k)
            std::printf(" %s", package::Printable(SUB::Get(entry, k, "")).c_str());
        std::printf("\n");
    }
    static const char* const kParams[] = {"update-location", "descriptor", "agent-name", "token",
                                          "hidden"};
    PrintBlockItems("parameter block", info.ParameterBlock(), kParams, package::param::kToken,
                    reveal);
    // The download block exists only when the trailer counts more than two header blocks.
    if (t.BlockCount() > 2) {
        static const char* const kDl[] = {"source", "setup-file", "always-download", "token",
                                          "setup-size"};
        PrintBlockItems("download block", info.DownloadBlock(), kDl, package::download::kToken,
                        reveal);
    }

    // A first-disk stub carries no payload; its entries start in part 1.
    std::string walkFrom = path;
    if (info.IsFirstDisk()) {
        walkFrom = package::NthPartName(path, 1);
        std::printf("first disk of a multi-disk set; payload in %s ...\n", walkFrom.c_str());
    }
    std::printf("entries:\n");
    InspectVisitor v(verbosity == Verbosity::Verbose);
    StdPartFiles parts;
    std::string error;
    // A walk failure decides the exit code ahead of any damage the visitor saw; a complete walk
    // returns 1 only when the visitor saw damage.
    if (int code = WalkFailure(package::WalkPackage(walkFrom, parts, v, error), error)) return code;
    return v.damaged ? 1 : 0;
}

namespace {

// Writes the entries as the stub does: an entry whose name would leave the
// folder is skipped and its run marker ignored, a block past its part's end
// ends that part, and the other entries are written all the same. Each of
// these is reported on standard error and counted. A file is written under a
// staging name and appears only once all its entries (same-name entries in a
// row) are complete: a damaged entry or a missing part leaves no part of it.
class ExtractVisitor : public package::PackageVisitor, public package::EntrySink {
  public:
    explicit ExtractVisitor(std::string dir, bool verbose)
        : dir_(std::move(dir)), verbose_(verbose) {}
    // Set only for a failed check value or an inflate error, each of which ends the walk.
    std::string error; // what ended the walk
    // The run marker of the last entry with a safe name that carried one.
    std::string runEntry;
    int written = 0;
    int problems = 0;

    bool Part(const package::PartInfo& p, package::ByteSource&) override {
        if (!p.checkPassed) error = "check value fails in " + p.path;
        // Returning false stops the walk at a part whose check value fails, before any of its
        // entries is written.
        return p.checkPassed;
    }
    bool Block(const package::PartInfo& p, package::ByteSource& src,
               const package::BlockInfo& b) override {
        if (b.isHeader) return true;
        std::string err;
        // Per-entry flags are reset before DecodeEntry calls Begin and Content on this object.
        writeFailed_ = skipped_ = false;
        package::EntryResult r = package::DecodeEntry(src, b.block, *this, err);
        const std::string where = p.path + " entry at " + std::to_string(b.block.offset);
        // An unsafe name was already reported in Begin; the open file, if any, is kept, since the
        // skipped entry added nothing to it.
        if (skipped_) return true;
        if (r == package::EntryResult::Ok && !writeFailed_) return true;
        // Skipped means the block had no header, and the open file is kept; any other failure, a
        // write failure included, drops the staged file so no partial file appears.
        if (r != package::EntryResult::Skipped) Discard(where);
        // The stub ends the whole extraction at data zlib rejects.
        if (r == package::EntryResult::InflateError) {
            error = where + ": inflate error: " + err;
            return false;
        }
        // A truncated entry counts as a problem, but the walk goes on with the next block.
        if (r == package::EntryResult::Truncated) Problem(where + ": truncated");
        return true;
    }
    bool BlockPastEnd(const package::PartInfo& p, const package::StoredBlock& b) override {
        Problem(p.path + " entry at " + std::to_string(b.offset) +
                ": its length runs past the end of the part; the rest of the part is not read");
        return true;
    }
    bool Begin(const package::EntryHeader& h) override {
        if (!package::IsSafeEntryName(h.name)) {
            Problem("skipped entry '" + package::Printable(h.name) +
                    "': its name would leave the target folder or names a device");
            skipped_ = true;
            return false;
        }
        if (!h.runEntry.empty()) runEntry = h.runEntry;
        std::string rel = h.name;
        for (char& c : rel)
            if (c == '\\') c = '/';
        pendingTime_ = h.dosTime;
        // A name repeated in a row continues the open file, and pendingTime_ now holds the latest
        // piece's time, the one set on commit.
        if (out_.IsOpen() && rel == openRel_) return true; // the next piece of the same file
        // Another name: the previous file is committed first, and a failed commit fails this entry
        // too.
        if (!FinishFile()) return WriteFailed();
        std::string target = (fs::path(dir_) / rel).string();
        std::error_code ec;
        // A folder that cannot be created is left for Open to report.
        fs::create_directories(fs::path(target).parent_path(), ec);
        // A name seen before, not in a row: its entries are appended to what is there.
        bool again = seen_.count(rel) != 0;
        std::string err;
        if (!out_.Open(target, again, err)) {
            Problem(err);
            return WriteFailed();
        }
        openRel_ = rel;
        return true;
    }
    bool Content(const char* p, size_t n) override {
        std::string err;
        if (out_.Write(p, n, err)) return true;
        Problem(err);
        return WriteFailed();
    }
    // After the walk: the last file is complete when the walk read every part.
    bool Finish(bool complete) {
        // An incomplete walk drops the file still being staged, which may lack pieces from later
        // parts.
        if (!complete) {
            Discard("the package");
            return false;
        }
        return FinishFile();
    }

  private:
    void Problem(const std::string& message) {
        Fail(message);
        ++problems;
    }
    bool WriteFailed() {
        writeFailed_ = true;
        return false;
    }
    void Discard(const std::string& where) {
        if (!out_.IsOpen()) return;
        Fail("not written: " + out_.Target() + " (damaged or incomplete in " + where + ")");
        out_.Discard();
        openRel_.clear();
    }
    bool FinishFile() {
        if (!out_.IsOpen()) return true;
        // openRel_ is cleared before the commit, so even after a failed commit the next entry is
        // not taken for a continuation.
        std::string err, target = out_.Target(), rel = openRel_;
        openRel_.clear();
        if (!out_.Commit(err)) {
            Problem(err);
            return false;
        }
        // The time is set after the commit, so it lands on the final file rather than the staging
        // name.
        if (pendingTime_) SetFileDosTime(target, pendingTime_);
        // written counts distinct names, so a name appended to again is not counted twice.
        if (seen_.insert(rel).second) ++written;
        if (verbose_) std::printf("%s\n", target.c_str());
        return true;
    }
    std::string dir_, openRel_;
    bool verbose_;
    StagedFile out_;
    uint32_t pendingTime_ = 0;
    bool writeFailed_ = false, skipped_ = false;
    std::set<std::string> seen_;
};

} // namespace

int ExtractCommand(Args& args) {
    if (args.Help()) {
        std::fputs(kExtractHelp, stdout);
        return 0;
    }
    Verbosity verbosity;
    if (!ReadVerbosity(args, verbosity)) return Fail("extract: --quiet or --verbose, not both", 2);
    bool verbose = verbosity == Verbosity::Verbose;
    std::vector<std::string> pos = args.Positional();
    std::string left = args.Leftover();
    if (!left.empty()) return Fail("extract: " + left, 2);
    if (pos.size() != 2) return Fail("extract: expected FILE and DIR (try --help)", 2);
    std::string path = pos[0];
    {
        package::StdFileSource src(path);
        if (!src.IsOpen()) return Fail("cannot read " + path);
        package::TGFileInfo info(src);
        // The trailer is checked before DIR is created, so a file that is not a package leaves no
        // folder behind.
        if (!info.MagicMatches()) return Fail(path + " is not a package (trailer magic)");
        if (info.IsFirstDisk()) path = package::NthPartName(path, 1);
    }
    std::error_code ec;
    fs::create_directories(pos[1], ec);
    // Errors from create_directories are ignored; whether DIR is a folder afterwards decides.
    if (!fs::is_directory(pos[1], ec)) return Fail("cannot create the folder " + pos[1]);
    ExtractVisitor v(pos[1], verbose);
    StdPartFiles parts;
    std::string error;
    package::WalkResult walk = package::WalkPackage(path, parts, v, error);
    // A walk that ended because the visitor stopped it is not complete either.
    bool complete = walk == package::WalkResult::Done && v.error.empty();
    // Finish runs before any failure is returned, so the last staged file is committed or dropped
    // on every path.
    bool finished = v.Finish(complete);
    if (int code = WalkFailure(walk, error)) return code;
    if (!v.error.empty()) return Fail(v.error);
    if (!finished) return Fail("extraction failed");
    if (verbosity != Verbosity::Quiet)
        std::printf("extracted %d files to %s%s\n", v.written, pos[1].c_str(),
                    v.runEntry.empty() ? "" : ("; run entry: " + v.runEntry).c_str());
    // Skipped or damaged entries give a failing exit even though the rest was written and the
    // summary printed.
    if (v.problems) return Fail(std::to_string(v.problems) + " entries skipped or damaged");
    return 0;
}

int TokenCommand(Args& args) {
    if (args.Help()) {
        std::fputs(kTokenHelp, stdout);
        return 0;
    }
    std::string text, reveal;
    Verbosity verbosity;
    if (!ReadVerbosity(args, verbosity)) return Fail("token: --quiet or --verbose, not both", 2);
    // --reveal is handled alone; the verbosity read above makes no difference to it.
    if (args.Value("--reveal", reveal)) {
        std::string left = args.Leftover();
        if (!left.empty()) return Fail("token: " + left, 2);
        auto plain = package::RevealToken(reveal);
        if (!plain) return Fail("token: the text cannot be revealed");
        std::printf("%s\n", plain->c_str());
        return 0;
    }
    uint64_t digits = 16;
    bool random = args.Value("--random", text);
    // ParseUInt caps the count at 200 and zero is refused, so N runs from 1 to 200.
    if (random && (!ParseUInt(text, 200, digits) || digits == 0))
        return Fail("token: --random needs 1..200", 2);
    std::vector<std::string> pos = args.Positional();
    std::string left = args.Leftover();
    if (!left.empty()) return Fail("token: " + left, 2);
    // Two TEXTs, or a TEXT together with --random, are a usage error.
    if (pos.size() > 1 || (random && !pos.empty()))
        return Fail("token: give one TEXT or --random N", 2);
    std::random_device rd;
    std::mt19937 rng(rd());
    std::string plain;
    if (!pos.empty()) {
        plain = pos[0];
    } else {
        static const char kHex[] = "0123456789ABCDEF";
        for (uint64_t i = 0; i < digits; ++i)
            plain += kHex[rng() % 16];
    }
    // Only an empty TEXT argument reaches this check; a random token has at least one digit.
    if (plain.empty()) return Fail("token: an empty token cannot be used", 2);
    // The scrambler is given random bytes from the same engine, seeded from random_device.
    std::string s = package::ScrambleToken(plain, [&rng] { return uint8_t(rng()); });
    bool showPlain =
        verbosity == Verbosity::Verbose || (pos.empty() && verbosity == Verbosity::Normal);
    if (showPlain) std::printf("token: %s\n", plain.c_str());
    std::printf("%s\n", s.c_str());
    return 0;
}

} // namespace stubpack
