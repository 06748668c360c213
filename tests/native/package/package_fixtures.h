#pragma once
// Small hand-made package files for the format tests.
#include "core/package/format.h"
#include "core/package/walk.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fixtures {

// A minimal stub image: "MZ", "PE" at 256, zeros at 248..255, padded to size.
inline std::string StubImage(size_t size = 1024) {
    std::string img(size, '\0');
    img[0] = 'M';
    img[1] = 'Z';
    img[256] = 'P';
    img[257] = 'E';
    for (size_t i = 512; i < size; ++i)
        img[i] = char(i * 7);
    return img;
}

inline std::string Block(const std::string& text) {
    std::string out;
    package::AppendLE32(out, uint32_t(text.size()));
    return out + text;
}

// A trailer with the magic, the given block count and package start.
inline package::PackageTrailer Trailer(uint8_t blocks, uint32_t start) {
    package::PackageTrailer t;
    t.SetByte(package::field::kBlockCount, blocks);
    t.SetU32(package::field::kPackageStart, start);
    t.SetU32(package::field::kMagic, package::kTrailerMagic);
    t.SetU32(package::field::kSize, package::kTrailerSize);
    return t;
}

inline void SetEndPointer(std::string& file, uint64_t end) {
    package::PutLE32(reinterpret_cast<uint8_t*>(&file[248]), uint32_t(end >> 32));
    package::PutLE32(reinterpret_cast<uint8_t*>(&file[252]), uint32_t(end));
}

// Image + the given header blocks + payload bytes + trailer.
inline std::string Package(const std::string& blocks, const std::string& payload = "",
                           uint8_t blockCount = 2) {
    std::string f = StubImage();
    package::PackageTrailer t = Trailer(blockCount, uint32_t(f.size()));
    f += blocks + payload;
    f += t.ToString();
    return f;
}

// A stored entry: negative length, header, 0x00, content.
inline std::string StoredEntry(const std::string& name, const std::string& content) {
    std::string text = package::MakeEntryHeader(name, 0) + std::string(1, '\0') + content;
    std::string out;
    package::AppendLE32(out, uint32_t(0) - uint32_t(text.size()));
    return out + text;
}

// A file of a set as the writer lays it out: image (none after part 1),
// header blocks and entries, then a trailer that is not checked and says
// whether more parts follow.
inline std::string PartFile(const std::string& image, const std::string& blocksAndEntries,
                            bool more, uint32_t fileCount = 0) {
    package::PackageTrailer t = Trailer(2, uint32_t(image.size()));
    t.SetU32(package::field::kCheckValue, package::kUncheckedValue);
    t.SetU32(package::field::kFileCount, fileCount);
    t.SetFlag(package::flag::kMorePartsFollow, more);
    return image + blocksAndEntries + t.ToString();
}

// Part files read from disk, as the tool reads them.
struct FileParts : package::PartFiles {
    std::unique_ptr<package::ByteSource> Open(const std::string& path) override {
        auto src = std::make_unique<package::StdFileSource>(path);
        if (!src->IsOpen()) return nullptr;
        return src;
    }
    bool NextPart(int, const std::string&) override { return true; }
};

// Part files held in memory by name; NextPart answers from `refuse` and
// records what was asked for.
struct MemoryParts : package::PartFiles {
    std::map<std::string, std::string> files;
    std::vector<int> asked;
    int refuse = 0; // NextPart(refuse) answers false
    std::unique_ptr<package::ByteSource> Open(const std::string& path) override {
        auto it = files.find(path);
        if (it == files.end()) return nullptr;
        return std::make_unique<package::MemorySource>(it->second);
    }
    bool NextPart(int number, const std::string&) override {
        asked.push_back(number);
        return number != refuse;
    }
};

} // namespace fixtures
