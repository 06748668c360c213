/*
 * Builds a package from a stub image, header blocks, payload entries and a trailer. BuildPackage
 * checks the stub and the level, then builds one file or, with a disk size, a multi-disk set; on
 * failure it removes the output and its part files. BuildSingle writes image, header blocks,
 * entries and trailer into one file in that order.
 */
#include "core/package/writer.h"

#include "core/package/entry_writer.h"
#include "core/package/multi_disk_writer.h"
#include "core/package/out_file.h"
#include "core/package/package_frame.h"
#include "core/package/part_names.h"

#include <algorithm>
#include <cstdio>

namespace package {

namespace {

bool BuildSingle(const BuildOptions& opt, const std::string& outPath, BuildResult& result,
                 std::string& error) {
    OutFile out;
    if (!out.Open(outPath)) {
        error = out.WriteError();
        return false;
    }
    out.Write(opt.stubImage);
    PackageTrailer t = BaseTrailer(opt);
    t.SetU32(field::kPackageStart, uint32_t(out.Pos()));
    out.Write(HeaderBlocks(opt));
    // In one file an entry is limited only by kMaxEntryContent.
    std::vector<EntryPlan> plan = PlanEntries(opt.files, kMaxEntryContent);
    std::vector<WrittenEntry> written;
    if (!WriteEntries(opt, plan, out, written, error)) return false;
    if (!FinishFile(out, t, true, error)) return false;
    result.outputs = {outPath};
    // Every entry lies in the one output file, recorded as part 0.
    FillResult(plan, written, std::vector<int>(plan.size(), 0), opt, result);
    return true;
}

} // namespace

std::vector<uint32_t> SpaceRequiredValues(const std::vector<uint64_t>& sizes) {
    std::vector<uint32_t> v;
    for (int i = 0; i < kSpaceValueCount; ++i) {
        // Value 0 also serves when the cluster size is unknown: count whole
        // 512-byte sectors, the smallest allocation a volume uses.
        uint64_t cluster = i == 0 ? 512 : uint64_t(256) << i;
        uint64_t sum = 0;
        for (uint64_t s : sizes)
            sum += (s + cluster - 1) / cluster * cluster;
        // Saturates at UINT32_MAX instead of wrapping.
        v.push_back(uint32_t(std::min<uint64_t>(sum, UINT32_MAX)));
    }
    return v;
}

std::string PartFileName(const std::string& packagePath, int n) {
    // The package path is the base as it stands; no ".001" is stripped here.
    return NthPartName(packagePath, n);
}

bool BuildPackage(const BuildOptions& opt, const std::string& outPath, BuildResult& result,
                  std::string& error) {
    error.clear();
    result = BuildResult();
    if (!CheckImage(opt.stubImage, error)) return false;
    if (opt.level < 0 || opt.level > 9) {
        error = "compression level must be 0..9";
        return false;
    }
    bool ok = opt.diskSize ? BuildMultiDisk(opt, outPath, result, error)
                           : BuildSingle(opt, outPath, result, error);
    if (!ok) {
        std::remove(outPath.c_str());
        // Removes .001 upward and stops at the first part that cannot be removed, which ends the
        // run of parts.
        for (int n = 1; n <= kMaxParts; ++n)
            if (std::remove(PartFileName(outPath, n).c_str()) != 0) break;
    }
    return ok;
}

} // namespace package
