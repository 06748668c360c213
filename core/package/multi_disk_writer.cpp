/*
 * Builds a package split over disks of opt.diskSize bytes. Entries are planned small enough for
 * one disk, written (compressed or stored) to a spool file beside the output, then copied whole
 * and in order into numbered part files. The output path first gets a stub: image, header blocks
 * and trailer, but no entries; its size on disk decides how much room part 1 has on the first
 * disk. Part 1 repeats the image and header blocks before its entries, while later parts hold
 * entries from offset 0. Every file is closed by FinishFile, and kMorePartsFollow is set on every
 * part but the last.
 */
#include "core/package/multi_disk_writer.h"

#include "core/package/byte_source.h"
#include "core/package/entry_writer.h"
#include "core/package/out_file.h"
#include "core/package/package_frame.h"
#include "core/package/part_names.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace package {

namespace {

// Copies n bytes starting at offset in `from` onto out in kCompressBlock chunks; false on a short
// read. A failed write only shows up in the final out.Ok().
bool CopyRange(const std::string& from, uint64_t offset, uint64_t n, OutFile& out) {
    StdFileSource src(from);
    std::string buf(kCompressBlock, '\0');
    while (n > 0) {
        size_t want = size_t(std::min<uint64_t>(n, buf.size()));
        if (!src.ReadExact(offset, &buf[0], want)) return false;
        out.Write(buf.data(), want);
        offset += want;
        n -= want;
    }
    return out.Ok();
}

} // namespace

bool BuildMultiDisk(const BuildOptions& opt, const std::string& outPath, BuildResult& result,
                    std::string& error) {
    const std::string headers = HeaderBlocks(opt);
    // The bytes a disk leaves for entries once the trailer is placed; zero when diskSize is too
    // small, so the check below rejects it.
    const uint64_t entryRoom = opt.diskSize > kTrailerSize + 4 ? opt.diskSize - kTrailerSize : 0;
    uint64_t maxHeader = 0;
    // A bound on the longest entry header of any file: its stored name, its run arguments and 16
    // bytes more.
    for (const PayloadFile& f : opt.files)
        maxHeader = std::max<uint64_t>(maxHeader, f.storedName.size() + f.runArgs.size() + 16);
    // One entry needs its 4-byte length prefix, the longest header, the separator byte counted in
    // TextLength and at least one content byte.
    if (entryRoom <= 4 + maxHeader + 1) {
        error = "disk size " + std::to_string(opt.diskSize) + " is too small for any entry";
        return false;
    }
    // Stored entries are at most their text, so this content size always fits a disk.
    uint64_t maxContent = std::min<uint64_t>(kMaxEntryContent, entryRoom - 4 - maxHeader - 1);
    // For example, entryRoom 1000 and maxHeader 40 give maxContent min(kMaxEntryContent, 955).
    std::vector<EntryPlan> plan = PlanEntries(opt.files, maxContent);

    const std::string spoolPath = outPath + ".spool";
    std::vector<WrittenEntry> written;
    {
        OutFile spool;
        if (!spool.Open(spoolPath)) {
            error = spool.WriteError();
            return false;
        }
        bool ok = WriteEntries(opt, plan, spool, written, error);
        // A close error is reported only when writing succeeded, so the first error is the one
        // kept.
        if (!spool.Close() && ok) {
            error = spool.WriteError();
            ok = false;
        }
        if (!ok) {
            std::remove(spoolPath.c_str());
            return false;
        }
    }
    // From here on the spool is deleted on every return, whether it succeeds or fails.
    struct Remover {
        std::string path;
        ~Remover() { std::remove(path.c_str()); }
    } removeSpool{spoolPath};

    PackageTrailer base = BaseTrailer(opt);
    // Each part sets this flag itself once it knows whether entries remain.
    base.SetFlag(flag::kMorePartsFollow, false);
    {
        OutFile out;
        if (!out.Open(outPath)) {
            error = out.WriteError();
            return false;
        }
        out.Write(opt.stubImage);
        PackageTrailer t = base;
        // The stub is flagged as the first disk; its package start points just past the image, at
        // the header blocks.
        t.SetFlag(flag::kFirstDisk, true);
        t.SetU32(field::kPackageStart, uint32_t(out.Pos()));
        out.Write(headers);
        if (!FinishFile(out, t, true, error)) return false;
    }
    std::error_code ec;
    // The stub's real size on disk; part 1 must share the first disk with it.
    uint64_t firstStub = std::filesystem::file_size(outPath, ec);
    uint64_t firstPartOverhead = opt.stubImage.size() + headers.size() + kTrailerSize;
    // The first disk must also hold part 1's own image, header blocks and trailer, or no entry
    // could ever go there.
    if (ec || firstStub + firstPartOverhead > opt.diskSize) {
        error = "disk size " + std::to_string(opt.diskSize) +
                " cannot hold the first-disk stub and the first part file";
        return false;
    }
    result.outputs = {outPath};

    // parts[i] is the number of the part file that holds entry i.
    std::vector<int> parts(plan.size(), 0);
    size_t next = 0;
    // Runs at least once, so part 1 exists even with no entries; stops once every entry is placed.
    for (int part = 1; part == 1 || next < plan.size(); ++part) {
        if (part > kMaxParts) {
            error = "more than " + std::to_string(kMaxParts) + " part files";
            return false;
        }
        std::string path = PartFileName(outPath, part);
        OutFile out;
        if (!out.Open(path)) {
            error = out.WriteError();
            return false;
        }
        PackageTrailer t = base;
        // The stub already fills part of the first disk, so part 1 gets only what is left.
        uint64_t capacity = part == 1 ? opt.diskSize - firstStub : opt.diskSize;
        if (part == 1) {
            out.Write(opt.stubImage);
            t.SetU32(field::kPackageStart, uint32_t(out.Pos()));
            out.Write(headers);
        } else {
            t.SetU32(field::kPackageStart, 0);
        }
        size_t firstHere = next;
        while (next < plan.size()) {
            // The spool holds the 4-byte length prefix and the stored bytes together at this
            // offset, so both are copied as one range.
            uint64_t n = 4 + written[next].storedLength;
            // An entry that does not fit goes to the next part; entries are never split.
            if (out.Pos() + n + kTrailerSize > capacity) break;
            if (!CopyRange(spoolPath, written[next].offset, n, out)) {
                error = out.Ok() ? "cannot read back " + spoolPath : out.WriteError();
                return false;
            }
            parts[next++] = part;
        }
        // Part 1 may be left empty by its image and headers, but an empty later part means an
        // entry larger than a whole disk, which would otherwise loop until kMaxParts.
        if (part > 1 && next == firstHere) {
            error = "an entry does not fit on a disk of " + std::to_string(opt.diskSize) + " bytes";
            return false;
        }
        t.SetFlag(flag::kMorePartsFollow, next < plan.size());
        // Only part 1 starts with an image, so only it gets the end pointer.
        if (!FinishFile(out, t, part == 1, error)) return false;
        result.outputs.push_back(path);
    }
    FillResult(plan, written, parts, opt, result);
    return true;
}

} // namespace package
