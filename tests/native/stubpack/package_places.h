#pragma once
// Where the entries of a built package lie, and damage done to them, for the
// tests that show what stubpack makes of a damaged package.
#include "core/package/walk.h"
#include "tests/native/package/package_fixtures.h"

#include <fstream>
#include <string>
#include <vector>

namespace stubpacktest {

// Where each entry of a package (and its parts) lies.
struct EntryPlace {
    std::string part, name;
    uint64_t offset;
    uint32_t length;
    bool compressed;
};

inline std::vector<EntryPlace> Entries(const std::string& path) {
    struct Collect : package::PackageVisitor {
        std::vector<EntryPlace> found;
        bool Part(const package::PartInfo&, package::ByteSource&) override { return true; }
        bool Block(const package::PartInfo& p, package::ByteSource& src,
                   const package::BlockInfo& b) override {
            if (b.isHeader) return true;
            std::string text, error;
            package::DecodeEntryText(src, b.block, text, error);
            found.push_back({p.path, package::ParseEntryHeader(text.c_str()).name, b.block.offset,
                             b.block.length, b.block.compressed});
            return true;
        }
        bool BlockPastEnd(const package::PartInfo&, const package::StoredBlock&) override {
            return false;
        }
    } v;
    fixtures::FileParts parts;
    std::string error;
    package::WalkPackage(path, parts, v, error);
    return v.found;
}

inline void FlipByte(const std::string& path, uint64_t at) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(std::streamoff(at));
    char c = char(f.get() ^ 0x55);
    f.seekp(std::streamoff(at));
    f.put(c);
}

} // namespace stubpacktest
