/*
 * Builds what surrounds the entries: the length-prefixed header blocks, the trailer template and
 * the closing of each file. FinishFile must be the last call on an OutFile: it writes the trailer,
 * patches the end pointer into the image, closes the file, trims bytes past the trailer, then
 * reopens the path to store the check value computed over the finished file.
 */
#include "core/package/package_frame.h"

#include "core/package/byte_source.h"
#include "core/package/trailer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace package {

// Each block is a LE32 length followed by its bytes; the download block comes last and only when
// hasDownloadBlock is set.
std::string HeaderBlocks(const BuildOptions& opt) {
    std::string out;
    AppendLE32(out, uint32_t(opt.languageBlock.size()));
    out += opt.languageBlock;
    AppendLE32(out, uint32_t(opt.parameterBlock.size()));
    out += opt.parameterBlock;
    if (opt.hasDownloadBlock) {
        AppendLE32(out, uint32_t(opt.downloadBlock.size()));
        out += opt.downloadBlock;
    }
    return out;
}

PackageTrailer BaseTrailer(const BuildOptions& opt) {
    PackageTrailer t = opt.trailer;
    // Matches the number of blocks HeaderBlocks writes: three with a download block, otherwise
    // two.
    t.SetByte(field::kBlockCount, uint8_t(opt.hasDownloadBlock ? 3 : 2));
    t.SetU32(field::kFileCount, uint32_t(opt.files.size()));
    t.SetU32(field::kMagic, kTrailerMagic);
    t.SetU32(field::kSize, kTrailerSize);
    std::vector<uint64_t> sizes;
    for (const PayloadFile& f : opt.files)
        sizes.push_back(f.size);
    std::vector<uint32_t> space = SpaceRequiredValues(sizes);
    for (int i = 0; i < kSpaceValueCount; ++i)
        t.SetSpaceValue(i, space[size_t(i)]);
    return t;
}

bool FinishFile(OutFile& out, PackageTrailer t, bool hasImage, std::string& error) {
    // The file's final size; positions in the trailer and end pointer are 32-bit, so it must not
    // pass UINT32_MAX.
    uint64_t end = out.Pos() + kTrailerSize;
    if (end > UINT32_MAX) {
        error = "package " + out.Path() + " would exceed the 32-bit offset range (" +
                std::to_string(end) + " bytes); use --disk-size to split it";
        return false;
    }
    uint64_t trailerAt = out.Pos();
    out.Write(t.bytes.data(), kTrailerSize);
    if (hasImage) {
        // Written before any signing, so a certificate appended later does not move the trailer.
        out.SeekTo(kEndPointerHighOffset);
        out.WriteLE32(0);
        out.WriteLE32(uint32_t(end));
    }
    uint64_t high = out.High();
    if (!out.Close()) {
        error = out.WriteError();
        return false;
    }
    // An entry rewritten as stored is shorter than its compressed attempt and
    // may leave bytes of it beyond the trailer.
    std::error_code ec;
    // Truncation only when an earlier write reached past the trailer end.
    if (high > end) std::filesystem::resize_file(out.Path(), end, ec);
    if (ec) {
        error = "cannot truncate " + out.Path() + ": " + ec.message();
        return false;
    }
    // Files above kCheckedFileLimit carry kUncheckedValue instead of a computed check.
    uint32_t check = kUncheckedValue;
    if (end <= kCheckedFileLimit) {
        StdFileSource src(out.Path());
        check = ComputeCheckValue(src, kTrailerSize);
    }
    std::FILE* f = std::fopen(out.Path().c_str(), "r+b");
    uint8_t b[4];
    PutLE32(b, check);
    // The check value covers the closed file, so it is written through a fresh handle into the
    // trailer's check field.
    bool ok = f && Seek64(f, trailerAt + field::kCheckValue) && std::fwrite(b, 1, 4, f) == 4;
    // A failing fclose also fails the call, even after a good write.
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write " + out.Path() + ": " + std::strerror(errno);
    return ok;
}

bool CheckImage(const std::string& image, std::string& error) {
    MemorySource src(image);
    if (!IsExecutableImage(src)) {
        error = "the stub is not an executable with its PE header at offset 256";
        return false;
    }
    if (ReadPackageEndPointer(src) != 0) {
        error = "the stub already carries a package (bytes 248..255 are not zero)";
        return false;
    }
    return true;
}

} // namespace package
