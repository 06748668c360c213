/*
 * Tests a whole package set for verify. Checker walks the part chain, checks each trailer and
 * collects every entry block. DecodeAll then inflates those entries on several threads, and the
 * per-name results are compared with each trailer's file count and space values. Finally the tail
 * of each image file is checked for a signature placed right after the package. Every problem is
 * added to the CheckReport as a line of text, and a first-disk stub is checked on its own before
 * the walk starts from part 1.
 */
#include "tools/stubpack/package_check.h"

#include "core/package/byte_source.h"
#include "core/package/entry.h"
#include "core/package/format.h"
#include "core/package/part_names.h"
#include "core/package/trailer.h"
#include "core/package/walk.h"
#include "core/package/writer.h"
#include "tools/stubpack/part_files.h"
#include "tools/stubpack/signing.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace stubpack {

namespace {

// PE32 and PE32+ optional-header magic, and where their data directories start.
constexpr uint16_t kPe32Magic = 0x10B, kPe32PlusMagic = 0x20B;
// The optional header follows the 4-byte PE signature and the 20-byte file header.
constexpr uint64_t kOptionalHeader = package::kPeSignatureOffset + 24;
// Index of the certificate-table entry among the PE data directories.
constexpr int kSecurityDirectory = 4;
// Signing pads the image to 8 bytes before the certificate table.
constexpr uint64_t kSignatureAlign = 8;

// An entry block with the part file that holds it, collected during the walk and inflated
// afterwards.
struct PendingEntry {
    std::string part;
    package::StoredBlock block;
};

// The outcome of one entry, stored at that entry's index. name and safeName come from the entry
// header only when it was read. content is the size the sink measured.
struct EntryOutcome {
    package::EntryResult result = package::EntryResult::Skipped;
    std::string name, error;
    bool safeName = true;
    uint64_t content = 0;
};

// Inflates the entries on several threads, each with its own file handles.
std::vector<EntryOutcome> DecodeAll(const std::vector<PendingEntry>& entries, unsigned threads) {
    // Results are written by index, so each slot is touched by one thread and needs no lock.
    std::vector<EntryOutcome> out(entries.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // Each thread opens its own source per part path, so no file handle is shared between
        // threads.
        std::map<std::string, std::unique_ptr<package::StdFileSource>> open;
        // The atomic counter hands out each index once; a thread stops when the counter runs past
        // the end.
        for (size_t i; (i = next++) < entries.size();) {
            auto& src = open[entries[i].part];
            if (!src) src.reset(new package::StdFileSource(entries[i].part));
            package::MeasuringSink sink;
            out[i].result = package::DecodeEntry(*src, entries[i].block, sink, out[i].error);
            if (sink.headerSeen) {
                out[i].name = sink.header.name;
                out[i].safeName = package::IsSafeEntryName(sink.header.name);
            }
            out[i].content = sink.size;
        }
    };
    // threads 0 means one per hardware thread, at least 1, and there are never more threads than
    // entries. Example: 3 entries on 8 cores use 3 threads.
    unsigned n = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
    n = unsigned(std::min<size_t>(n, std::max<size_t>(1, entries.size())));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < n; ++t)
        pool.emplace_back(work);
    // The calling thread is one of the n workers, so n = 1 starts no extra thread.
    work();
    for (auto& t : pool)
        t.join();
    return out;
}

// Receives WalkPackage's callbacks: one per part, one per stored block, one for a block that runs
// past the data, and one when a part is done. lastEnd_ follows the end of the last block so that
// PartDone can test whether the blocks reach the trailer exactly.
class Checker : public package::PackageVisitor {
  public:
    explicit Checker(CheckReport& report) : report_(report) {}
    std::vector<PendingEntry> entries;
    std::vector<package::PackageTrailer> trailers;

    // Returning false ends the walk. Problem always returns true, so !Problem(...) records the
    // text and stops in one step.
    bool Part(const package::PartInfo& p, package::ByteSource& src) override {
        ++report_.parts;
        // lastEnd_ starts at the package start, so a part with no blocks is measured from there.
        lastEnd_ = p.trailer.PackageStart();
        // Without a trailer or a start inside the part, nothing further of it can be read.
        if (!p.trailerRead || !p.trailer.MagicMatches())
            return !Problem(p.path + ": no package trailer (magic) at its end");
        if (p.trailer.Size() != package::kTrailerSize)
            Problem(p.path + ": trailer size " + std::to_string(p.trailer.Size()) + ", not " +
                    std::to_string(package::kTrailerSize));
        if (!p.checkPassed)
            Problem(p.path + ": check value " + std::to_string(p.trailer.CheckValue()) +
                    " fails (computed " + std::to_string(p.computedCheck) + ")");
        if (p.trailer.BlockCount() < package::kMinHeaderBlocks ||
            p.trailer.BlockCount() > package::kMaxHeaderBlocks)
            Problem(p.path + ": header block count " + std::to_string(p.trailer.BlockCount()));
        // A whole trailer must fit between the package start and the part's end; otherwise no
        // block of the part can be read.
        if (uint64_t(p.trailer.PackageStart()) + package::kTrailerSize > p.end)
            return !Problem(p.path + ": package start " + std::to_string(p.trailer.PackageStart()) +
                            " lies past its end");
        // Any part reached by the walk that carries the first-disk flag is reported.
        if (p.trailer.Flag(package::flag::kFirstDisk))
            Problem(p.path + ": a part file marked as first disk");
        // Only part 1 must be an executable image.
        if (p.number == 1 && !package::IsExecutableImage(src))
            Problem(p.path + ": the first part is not a stub image");
        // Only trailers that passed the magic and start checks are kept for the later count and
        // space comparisons.
        trailers.push_back(p.trailer);
        return true;
    }
    bool Block(const package::PartInfo& p, package::ByteSource&,
               const package::BlockInfo& b) override {
        lastEnd_ = b.block.Next();
        // Header blocks are skipped; every other block is queued with its part path to be
        // inflated.
        if (!b.isHeader) entries.push_back({p.path, b.block});
        return true;
    }
    bool BlockPastEnd(const package::PartInfo& p, const package::StoredBlock& b) override {
        // Numbers the block as the next entry after those already queued.
        Problem(p.path + ": entry " + std::to_string(entries.size() + 1) + " at " +
                std::to_string(b.offset) + " claims " + std::to_string(b.length) + " bytes, only " +
                std::to_string(b.available) + " are there");
        // Marks the part so that PartDone does not also report the gap this block leaves before
        // the trailer.
        damagedPart_ = true;
        return true;
    }
    bool PartDone(const package::PartInfo& p, package::ByteSource&) override {
        // The trailer fills the last Size() bytes of the part, so the last block must end exactly
        // there.
        uint64_t trailerAt = p.end - p.trailer.Size();
        if (!damagedPart_ && lastEnd_ != trailerAt)
            Problem(p.path + ": the blocks end at " + std::to_string(lastEnd_) +
                    ", the trailer starts at " + std::to_string(trailerAt));
        // Cleared so that the next part is judged on its own.
        damagedPart_ = false;
        return true;
    }

  private:
    bool Problem(const std::string& text) {
        report_.problems.push_back(text);
        return true;
    }
    CheckReport& report_;
    uint64_t lastEnd_ = 0;
    bool damagedPart_ = false;
};

// The signature of one image file, and whatever lies after its package.
void CheckImageTail(const std::string& path, const CheckOptions& options, CheckReport& report) {
    package::StdFileSource src(path);
    // Files that are not executable images have no signature to check.
    if (!package::IsExecutableImage(src)) return;
    uint64_t size = uint64_t(src.Size()), end = package::PackageEnd(src);
    uint64_t sigAt = 0, sigSize = 0;
    // Without a signature, any bytes after the package are unexplained, and a CA given in the
    // options makes the unsigned file a problem.
    if (!SignatureRange(path, sigAt, sigSize)) {
        if (end < size)
            report.problems.push_back(path + ": " + std::to_string(size - end) +
                                      " bytes after the package that are no signature");
        if (!options.ca.empty()) report.problems.push_back(path + ": not signed");
        return;
    }
    ++report.signedFiles;
    // The signature must start at the package end or within the 7 padding bytes after it, and must
    // run to the end of the file. Example: a package end of 1003 allows a start from 1003 to 1010.
    if (sigAt < end || sigAt - end >= kSignatureAlign || sigAt + sigSize != size) {
        report.problems.push_back(path + ": the signature (" + std::to_string(sigSize) +
                                  " bytes at " + std::to_string(sigAt) +
                                  ") does not follow the package end " + std::to_string(end));
        return;
    }
    SignatureCheck sig = CheckSignature(path, options.ca);
    if (!sig.ran)
        report.problems.push_back(path + ": cannot check the signature" + sig.detail);
    else if (!sig.digestMatches)
        report.problems.push_back(path + ": the signed digest does not match the file" +
                                  sig.detail);
    else if (!options.ca.empty() && !sig.chainOk)
        report.problems.push_back(path + ": the signature does not verify against " + options.ca +
                                  sig.detail);
    // Reached only when a signature lies in place, and then records whether a CA was given.
    report.chainChecked = !options.ca.empty();
}

// A first-disk stub: header blocks and the trailer, no entries.
void CheckFirstDisk(const std::string& path, CheckReport& report) {
    package::StdFileSource src(path);
    package::PackageTrailer t;
    package::ReadTrailer(src, t);
    // Walks the header blocks from the package start; together with the trailer they must end
    // exactly at the package end.
    uint64_t end = package::PackageEnd(src);
    if (!package::CheckValuePasses(package::ComputeCheckValue(src, t.Size()), t.CheckValue()))
        report.problems.push_back(path + ": check value fails");
    uint64_t pos = t.PackageStart();
    for (int i = 0; i < t.BlockCount(); ++i) {
        package::StoredBlock b;
        // Stops at the first unreadable or cut block, which leaves pos short so the check below
        // reports it.
        if (!package::ReadStoredBlock(src, pos, end, b) || b.available < b.length) break;
        pos = b.Next();
    }
    if (pos + t.Size() != end)
        report.problems.push_back(path + ": the first-disk stub holds more than its header blocks");
}

} // namespace

// Reads the security entry of the PE data directories; its offset and size give the certificate
// table's place in the file.
bool SignatureRange(const std::string& path, uint64_t& offset, uint64_t& size) {
    package::StdFileSource src(path);
    if (!package::IsExecutableImage(src)) return false;
    uint8_t magic[2];
    if (!src.ReadExact(kOptionalHeader, magic, 2)) return false;
    uint16_t m = uint16_t(magic[0] | magic[1] << 8);
    uint64_t dirs;
    // The data directories start 96 bytes into a PE32 optional header and 112 bytes into a PE32+
    // one. Their count is the 4 bytes just before them.
    if (m == kPe32Magic)
        dirs = kOptionalHeader + 96;
    else if (m == kPe32PlusMagic)
        dirs = kOptionalHeader + 112;
    else
        return false;
    uint8_t count[4], dir[8];
    // An image with 4 or fewer directories has no security entry.
    if (!src.ReadExact(dirs - 4, count, 4) || package::GetLE32(count) <= kSecurityDirectory ||
        !src.ReadExact(dirs + 8 * kSecurityDirectory, dir, 8))
        return false;
    offset = package::GetLE32(dir);
    size = package::GetLE32(dir + 4);
    // An entry that is zero in either field means the image is unsigned.
    return offset != 0 && size != 0;
}

CheckReport CheckPackage(const std::string& path, const CheckOptions& options) {
    CheckReport report;
    std::string walkFrom = path;
    std::vector<std::string> images;
    {
        package::StdFileSource src(path);
        if (!src.IsOpen()) {
            report.problems.push_back("cannot read " + path);
            return report;
        }
        package::PackageTrailer t;
        if (!package::ReadTrailer(src, t) || !t.MagicMatches()) {
            report.problems.push_back(path + " is not a package (no trailer magic)");
            return report;
        }
        // A first-disk stub holds no entries. It is checked on its own, the walk starts from the
        // part numbered 1 next to it, and both files' tails are checked at the end.
        if (t.Flag(package::flag::kFirstDisk)) {
            CheckFirstDisk(path, report);
            images.push_back(path);
            walkFrom = package::NthPartName(path, 1);
        }
    }
    images.push_back(walkFrom);

    Checker checker(report);
    StdPartFiles parts;
    std::string error;
    switch (package::WalkPackage(walkFrom, parts, checker, error)) {
    case package::WalkResult::Missing:
        report.problems.push_back("part file missing: " + error);
        break;
    case package::WalkResult::TooManyParts:
        report.problems.push_back(error);
        break;
    case package::WalkResult::CheckFailed: // reported by the checker
    case package::WalkResult::Done:
    case package::WalkResult::Stopped:
        break;
    }

    // Entries from every part are inflated together once the walk is over.
    std::vector<EntryOutcome> outcomes = DecodeAll(checker.entries, options.threads);
    std::map<std::string, uint64_t> sizes; // by upper-case name, as Windows sees them
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const EntryOutcome& o = outcomes[i];
        std::string where = checker.entries[i].part + ": entry " + std::to_string(i + 1) +
                            (o.name.empty() ? "" : " (" + package::Printable(o.name) + ")");
        switch (o.result) {
        case package::EntryResult::Ok:
            break;
        case package::EntryResult::Skipped:
            report.problems.push_back(where + ": no entry header");
            continue;
        case package::EntryResult::Truncated:
            report.problems.push_back(where + ": truncated");
            continue;
        case package::EntryResult::InflateError:
            report.problems.push_back(where + ": inflate error: " + o.error);
            continue;
        case package::EntryResult::Stopped:
            continue;
        }
        if (!o.safeName)
            report.problems.push_back(where + ": the name would leave the target folder");
        std::string key = o.name;
        for (char& c : key)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        // Names that differ only in case count as one file and their sizes add up. Example: a.txt
        // of 10 bytes and A.TXT of 5 bytes give one file of 15 bytes.
        sizes[key] += o.content;
        report.contentBytes += o.content;
        // The callback sees only entries that inflated.
        if (options.entry) options.entry(checker.entries[i].part, o.name, o.content);
    }
    // entries counts every queued block, including failed ones; files counts the distinct names
    // among the entries that inflated.
    report.entries = outcomes.size();
    report.files = sizes.size();

    // Every part carries the file count and space values of the whole set;
    // after a damaged entry they would only repeat that damage.
    bool entriesSound = report.problems.empty();
    std::vector<uint64_t> fileSizes;
    for (const auto& s : sizes)
        fileSizes.push_back(s.second);
    // The space values come from the per-name totals, and the same list is compared against every
    // part.
    std::vector<uint32_t> space = package::SpaceRequiredValues(fileSizes);
    // Any problem reported so far, not only entry damage, skips these comparisons for all parts.
    for (size_t i = 0; entriesSound && i < checker.trailers.size(); ++i) {
        const package::PackageTrailer& t = checker.trailers[i];
        std::string part = "part " + std::to_string(i + 1);
        if (t.FileCount() != sizes.size())
            report.problems.push_back(part + ": the trailer counts " +
                                      std::to_string(t.FileCount()) + " files, the entries hold " +
                                      std::to_string(sizes.size()));
        for (int k = 0; k < package::kSpaceValueCount; ++k)
            if (t.SpaceValue(k) != space[size_t(k)]) {
                report.problems.push_back(part + ": space value " + std::to_string(k) + " is " +
                                          std::to_string(t.SpaceValue(k)) + ", the entries need " +
                                          std::to_string(space[size_t(k)]));
                // Only the first differing space value of each part is reported.
                break;
            }
    }
    // Only the first-disk stub, if any, and the file the walk began from are checked for a
    // signature.
    for (const std::string& image : images)
        CheckImageTail(image, options, report);
    return report;
}

} // namespace stubpack
