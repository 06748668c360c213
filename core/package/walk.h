#pragma once
// The extractor's walk over a package and its part files: every stored block
// in file order, with the block counter running on across parts. The caller
// opens the part files and says what happens when one is not there, so that
// the stub (Win32 reads, disk prompts) and the tool (stdio) walk alike.
#include "core/package/byte_source.h"
#include "core/package/entry.h"
#include "core/package/format.h"
#include "core/package/part_names.h"

#include <memory>
#include <string>

namespace package {

struct PartInfo {
    int number = 1; // 1 for the package itself or its .001 file
    std::string path;
    PackageTrailer trailer;
    bool trailerRead = false;
    uint32_t computedCheck = 0;
    bool checkPassed = false;
    uint64_t end = 0; // package end (end pointer or file size)
};

struct BlockInfo {
    StoredBlock block;
    int counter = 0;       // 1-based, across parts
    bool isHeader = false; // counter not above trailer byte 1
};

// The caller's side of the walk: where the bytes of each part come from.
class PartFiles {
  public:
    virtual ~PartFiles() = default;
    // The bytes of the part file at path; null when the file is not there.
    virtual std::unique_ptr<ByteSource> Open(const std::string& path) = 0;
    // Part `number` (2 and up) at path comes next. False ends the walk with
    // Missing: the part is not there and will not be supplied (the stub asks
    // for the disk here, and the user may refuse).
    virtual bool NextPart(int number, const std::string& path) = 0;
    // Runs before every block is read, so that a GUI caller keeps answering.
    virtual void BeforeBlock() {}
};

class PackageVisitor {
  public:
    virtual ~PackageVisitor() = default;
    // Called for every part that opens, before its check value decides; false stops the walk.
    virtual bool Part(const PartInfo& part, ByteSource& src) = 0;
    // Called for every block that lies wholly before the part's end; false stops the walk.
    virtual bool Block(const PartInfo& part, ByteSource& src, const BlockInfo& block) = 0;
    // A block whose length runs past the part's end: nothing of it is read,
    // the part ends there and the walk goes on with the next part; false stops the walk.
    virtual bool BlockPastEnd(const PartInfo& part, const StoredBlock& block) = 0;
    // After the last block of a part whose check value passed; false stops the walk.
    virtual bool PartDone(const PartInfo&, ByteSource&) { return true; }
};

enum class WalkResult {
    Done,         // every part read
    Missing,      // a part file (or the package) is not there; error names it
    CheckFailed,  // a part did not pass its check value; error names it
    Stopped,      // the visitor stopped
    TooManyParts, // part kMaxParts says more parts follow
};

// Walks the package at path (the package or its ".001" part) and the parts after it.
WalkResult WalkPackage(const std::string& path, PartFiles& files, PackageVisitor& visitor,
                       std::string& error);

} // namespace package
