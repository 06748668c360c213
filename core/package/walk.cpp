/*
 * Walks a package and its part files in order. Each part is opened, its trailer, check value and
 * end are read and shown to the visitor; when the check passes and the magic matches, stored
 * blocks are read from the package start up to the end, numbered by one counter that runs across
 * parts. The trailer's kMorePartsFollow flag decides whether the next part, named from the base,
 * is asked for.
 */
#include "core/package/walk.h"

#include "core/package/trailer.h"

namespace package {

WalkResult WalkPackage(const std::string& path, PartFiles& files, PackageVisitor& visitor,
                       std::string& error) {
    error.clear();
    const std::string base = PartBaseName(path);
    std::string current = path;
    int counter = 0;
    for (int number = 1;; ++number) {
        std::unique_ptr<ByteSource> src;
        // The first file is opened directly; every later part needs NextPart's consent first.
        if (number == 1 || files.NextPart(number, current)) src = files.Open(current);
        if (!src) {
            error = current;
            return WalkResult::Missing;
        }
        PartInfo part;
        part.number = number;
        part.path = current;
        part.trailerRead = ReadTrailer(*src, part.trailer);
        part.computedCheck = ComputeCheckValue(*src, part.trailer.Size());
        part.checkPassed = CheckValuePasses(part.computedCheck, part.trailer.CheckValue());
        part.end = PackageEnd(*src);
        // The visitor sees the part before its check value decides whether the walk goes on.
        if (!visitor.Part(part, *src)) return WalkResult::Stopped;
        if (!part.checkPassed) {
            error = current;
            return WalkResult::CheckFailed;
        }
        if (part.trailer.MagicMatches()) {
            uint64_t pos = part.trailer.PackageStart();
            do {
                files.BeforeBlock();
                BlockInfo b;
                if (!ReadStoredBlock(*src, pos, part.end, b.block)) break;
                // A block that claims more bytes than the part has left is reported and ends this
                // part.
                if (b.block.available < b.block.length) {
                    if (!visitor.BlockPastEnd(part, b.block)) return WalkResult::Stopped;
                    break;
                }
                b.counter = ++counter;
                // The first BlockCount blocks of the whole walk are the header blocks, wherever
                // they fall.
                b.isHeader = counter <= part.trailer.BlockCount();
                if (!visitor.Block(part, *src, b)) return WalkResult::Stopped;
                pos = b.block.Next();
            } while (pos < part.end && part.end - pos > kTrailerSize);
        }
        if (!visitor.PartDone(part, *src)) return WalkResult::Stopped;
        if (!part.trailer.Flag(flag::kMorePartsFollow)) return WalkResult::Done;
        if (number >= kMaxParts) {
            error = "more than " + std::to_string(kMaxParts) + " part files after " + current;
            return WalkResult::TooManyParts;
        }
        current = NthPartName(base, number + 1);
    }
}

} // namespace package
