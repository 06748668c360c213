/*
 * Builds the JSON form of inspect. InspectJson reads the trailer and header blocks through
 * TGFileInfo, then walks every part with a Collector that records parts, blocks and decoded
 * entries; the arrays are written only after the walk returns. Entries are inflated into a
 * MeasuringSink, so headers and sizes are known without writing any file. The Collector's damaged
 * flag and whether the walk reached its end decide both the damaged field and the exit code. The
 * object is printed in one piece at the end, also when the file is not a package.
 */
#include "tools/stubpack/package_description.h"

#include "core/package/entry.h"
#include "core/package/tgfileinfo.h"
#include "core/package/trailer.h"
#include "core/package/walk.h"
#include "core/util/ksub.h"
#include "tools/stubpack/commands.h"
#include "tools/stubpack/json_writer.h"
#include "tools/stubpack/package_check.h"
#include "tools/stubpack/part_files.h"

#include <cstdio>

namespace stubpack {

namespace {

// A DOS date as ISO 8601 local wall-clock time; empty when there is none.
std::string IsoDate(uint32_t t) {
    // Zero means no date. Fields follow the DOS layout: year field 44, month 3, day 15, hour 10,
    // minute 30 and seconds field 10 give 2024-03-15T10:30:20, since seconds are stored halved.
    if (t == 0) return std::string();
    char b[32];
    std::snprintf(b, sizeof b, "%04u-%02u-%02uT%02u:%02u:%02u", ((t >> 25) & 0x7F) + 1980,
                  (t >> 21) & 0x0F, (t >> 16) & 0x1F, (t >> 11) & 0x1F, (t >> 5) & 0x3F,
                  (t & 0x1F) * 2);
    return b;
}

void Signature(JsonWriter& j, const std::string& path) {
    uint64_t offset = 0, size = 0;
    // The present key is always written; offset and size only when a signature is there.
    bool present = SignatureRange(path, offset, size);
    j.Key("signature").BeginObject().Key("present").Bool(present);
    if (present) j.Key("offset").Number(offset).Key("size").Number(size);
    j.EndObject();
}

void BlockItems(JsonWriter& j, const char* key, const std::string& block,
                const char* const names[]) {
    j.Key(key).BeginObject();
    // A missing item comes out as an empty string, so every one of the kBlockItemCount names
    // appears with a string value.
    for (int i = 0; i < package::kBlockItemCount; ++i)
        j.Key(names[i]).String(SUB::Get(block, i, ""));
    j.EndObject();
}

// One decoded entry as the walk met it: its part and offset, the stored length and method from the
// block, the header and inflated size the MeasuringSink saw, and the decode result.
struct EntryRecord {
    int part;
    uint64_t offset;
    uint32_t storedLength;
    bool compressed;
    package::EntryHeader header;
    uint64_t size;
    package::EntryResult result;
};

// One block of any kind; pastEnd marks one reported through BlockPastEnd, whose stored length runs
// beyond its part.
struct BlockRecord {
    int part;
    uint64_t offset;
    uint32_t length;
    bool compressed, header, pastEnd;
};

struct PartRecord {
    package::PartInfo info;
    int64_t size;
};

// Records what WalkPackage reports and never stops it: every callback returns true, so the walk
// goes on past failed check values and damaged entries and the JSON shows all it reached.
class Collector : public package::PackageVisitor {
  public:
    std::vector<PartRecord> parts;
    std::vector<BlockRecord> blocks;
    std::vector<EntryRecord> entries;
    bool damaged = false;

    bool Part(const package::PartInfo& p, package::ByteSource& src) override {
        parts.push_back({p, src.Size()});
        // A failed check value marks damage, but the part's blocks are still recorded.
        if (!p.checkPassed) damaged = true;
        return true;
    }
    bool Block(const package::PartInfo& p, package::ByteSource& src,
               const package::BlockInfo& b) override {
        blocks.push_back(
            {p.number, b.block.offset, b.block.length, b.block.compressed, b.isHeader, false});
        // Header blocks are listed among the blocks but never decoded or counted as entries.
        if (b.isHeader) return true;
        package::MeasuringSink sink;
        std::string error;
        package::EntryResult r = package::DecodeEntry(src, b.block, sink, error);
        // Skipped, an entry with no header, is not damage; any other result but Ok is.
        if (r != package::EntryResult::Ok && r != package::EntryResult::Skipped) damaged = true;
        entries.push_back({p.number, b.block.offset, b.block.length, b.block.compressed,
                           sink.header, sink.size, r});
        return true;
    }
    bool BlockPastEnd(const package::PartInfo& p, const package::StoredBlock& b) override {
        damaged = true;
        blocks.push_back({p.number, b.offset, b.length, b.compressed, false, true});
        return true;
    }
};

const char* ResultName(package::EntryResult r) {
    switch (r) {
    case package::EntryResult::Ok:
        return "ok";
    case package::EntryResult::Skipped:
        return "no-header";
    case package::EntryResult::Truncated:
        return "truncated";
    case package::EntryResult::InflateError:
        return "inflate-error";
    case package::EntryResult::Stopped:
        return "stopped";
    }
    return "unknown";
}

} // namespace

int InspectJson(const std::string& path) {
    package::StdFileSource src(path);
    if (!src.IsOpen()) return Fail("cannot read " + path);
    package::TGFileInfo info(src);
    const package::PackageTrailer& t = info.Trailer();
    JsonWriter j;
    j.BeginObject();
    j.Key("file").String(path).Key("size").Number(uint64_t(src.Size()));
    j.Key("executable_image").Bool(package::IsExecutableImage(src));
    j.Key("package").Bool(t.MagicMatches());
    // Not a package: the object so far is closed and printed, and the exit code is 1.
    if (!t.MagicMatches()) {
        std::printf("%s\n", j.EndObject().Text().c_str());
        return 1;
    }
    j.Key("end_pointer").Number(package::ReadPackageEndPointer(src));
    Signature(j, path);
    uint32_t computed = package::ComputeCheckValue(src, t.Size());
    j.Key("trailer").BeginObject();
    j.Key("size").Number(t.Size()).Key("header_blocks").Number(uint64_t(t.BlockCount()));
    j.Key("package_start").Number(t.PackageStart()).Key("file_count").Number(t.FileCount());
    j.Key("check_value").Number(t.CheckValue()).Key("computed_check_value").Number(computed);
    // The verdict comes from CheckValuePasses, not from plain equality of the two numbers.
    j.Key("check_passes").Bool(package::CheckValuePasses(computed, t.CheckValue()));
    j.Key("flags").Number(t.Flags());
    j.Key("space_message").Bool(info.AlwaysShowSpaceMessage());
    j.Key("more_parts").Bool(info.MorePartsFollow()).Key("first_disk").Bool(info.IsFirstDisk());
    j.Key("activity_bar").Bool(info.ShowActivityBar());
    j.Key("trace_log").Bool(info.WriteTraceLog());
    j.Key("web_download").Bool(info.IsWebDownload());
    j.Key("ask_download").Bool(info.AskBeforeDownload());
    j.Key("agent_copy").Bool(info.WriteAgentCopy()).Key("agent").Bool(info.IsAutoUpdateAgent());
    j.Key("space_required").BeginArray();
    for (int i = 0; i < package::kSpaceValueCount; ++i)
        j.Number(t.SpaceValue(i));
    j.EndArray().EndObject();

    j.Key("languages").BeginArray();
    const std::string& lang = info.LanguageBlock();
    // Only item 0 of each language entry, its label, is listed; the text form of inspect also
    // prints the other items.
    for (int i = 0; i < SUB::Count(lang); ++i)
        j.String(SUB::Get(SUB::Get(lang, i, ""), 0, ""));
    j.EndArray();
    // Tokens stay scrambled, as they are stored.
    static const char* const kParams[] = {"update_location", "descriptor", "agent_name", "token",
                                          "hidden"};
    BlockItems(j, "parameter_block", info.ParameterBlock(), kParams);
    // The download block is read only when the trailer counts more than two header blocks;
    // otherwise the key is null rather than absent.
    if (t.BlockCount() > 2) {
        static const char* const kDl[] = {"source", "setup_file", "always_download", "token",
                                          "setup_size"};
        BlockItems(j, "download_block", info.DownloadBlock(), kDl);
    } else {
        j.Key("download_block").Null();
    }

    // A first-disk stub carries no payload; its entries start in part 1.
    std::string walkFrom = info.IsFirstDisk() ? package::NthPartName(path, 1) : path;
    // Everything is held in memory during the walk and written afterwards in the order the walk
    // reported it.
    Collector c;
    StdPartFiles files;
    std::string error;
    package::WalkResult walk = package::WalkPackage(walkFrom, files, c, error);
    j.Key("parts").BeginArray();
    for (const PartRecord& p : c.parts) {
        j.BeginObject().Key("number").Number(uint64_t(p.info.number));
        j.Key("path").String(p.info.path).Key("size").Number(uint64_t(p.size));
        j.Key("package_end").Number(p.info.end);
        j.Key("check_value").Number(p.info.trailer.CheckValue());
        j.Key("computed_check_value").Number(p.info.computedCheck);
        j.Key("check_passes").Bool(p.info.checkPassed);
        j.Key("more_parts").Bool(p.info.trailer.Flag(package::flag::kMorePartsFollow));
        // Each part file's own signature is reported, not only that of the file given.
        Signature(j, p.info.path);
        j.EndObject();
    }
    j.EndArray();
    j.Key("blocks").BeginArray();
    for (const BlockRecord& b : c.blocks) {
        j.BeginObject().Key("part").Number(uint64_t(b.part)).Key("offset").Number(b.offset);
        j.Key("length").Number(b.length).Key("kind").String(b.header ? "header" : "entry");
        j.Key("compressed").Bool(b.compressed).Key("past_end").Bool(b.pastEnd).EndObject();
    }
    j.EndArray();
    j.Key("entries").BeginArray();
    const EntryRecord* run = nullptr;
    for (const EntryRecord& e : c.entries) {
        // When several entries carry a run marker, the last one read becomes run_entry.
        if (!e.header.runEntry.empty()) run = &e;
        j.BeginObject().Key("name").String(e.header.name).Key("size").Number(e.size);
        j.Key("method").String(e.compressed ? "compressed" : "stored");
        j.Key("stored_length").Number(e.storedLength);
        // A zero DOS time gives an empty string and so a JSON null.
        std::string date = IsoDate(e.header.dosTime);
        j.Key("date");
        if (date.empty())
            j.Null();
        else
            j.String(date);
        j.Key("run").Bool(!e.header.runEntry.empty());
        j.Key("part").Number(uint64_t(e.part)).Key("offset").Number(e.offset);
        j.Key("status").String(ResultName(e.result)).EndObject();
    }
    j.EndArray();
    j.Key("run_entry");
    if (run) {
        // The stored text is NAME*ARGUMENTS.
        const std::string& r = run->header.runEntry;
        // Text before the first kRunFileMarker is the name and text after it the arguments; with
        // no marker the whole text is the name and the arguments are empty.
        size_t star = r.find(package::kRunFileMarker);
        j.BeginObject().Key("name").String(r.substr(0, star));
        j.Key("arguments").String(star == std::string::npos ? "" : r.substr(star + 1));
        j.EndObject();
    } else {
        j.Null();
    }
    // Any walk result but Done, such as a missing part or a failed check, marks the object
    // incomplete, adds the walk's error text and counts as damage.
    bool complete = walk == package::WalkResult::Done;
    j.Key("complete").Bool(complete);
    if (!complete) j.Key("error").String(error);
    j.Key("damaged").Bool(c.damaged || !complete);
    j.EndObject();
    std::printf("%s\n", j.Text().c_str());
    // Exit code 1 for damage the Collector saw or an unfinished walk; the object has been printed
    // either way.
    return c.damaged || !complete ? 1 : 0;
}

} // namespace stubpack
