// A whole package file as the extractor reads it, through the one walker:
// trailer, the block walk with the header counter across parts, entry
// decoding and the agent copy of the header part must stay in bounds
// whatever the trailer and lengths claim.
#include "core/package/entry.h"
#include "core/package/format.h"
#include "core/package/unpack_agent.h"
#include "core/package/walk.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Every part is the fuzzer's input; a chain stops after a few parts so one
// input cannot make a thousand walks.
class InputParts : public package::PartFiles {
  public:
    explicit InputParts(std::string bytes) : bytes_(std::move(bytes)) {}
    std::unique_ptr<package::ByteSource> Open(const std::string&) override {
        return std::make_unique<package::MemorySource>(bytes_);
    }
    bool NextPart(int number, const std::string&) override { return number <= 3; }

  private:
    std::string bytes_;
};

struct Sink : package::EntrySink {
    size_t total = 0;
    bool Begin(const package::EntryHeader& h) override { return package::IsSafeEntryName(h.name); }
    bool Content(const char*, size_t n) override {
        total += n;
        return total < (64u << 20);
    }
};

class Extractor : public package::PackageVisitor {
  public:
    bool Part(const package::PartInfo&, package::ByteSource&) override { return true; }
    bool Block(const package::PartInfo& part, package::ByteSource& src,
               const package::BlockInfo& b) override {
        if (b.block.Next() > part.end) __builtin_trap();
        if (part.number == 1 && b.counter == part.trailer.BlockCount())
            payloadStart_ = b.block.Next();
        if (b.isHeader) return true;
        Sink sink;
        std::string error;
        (void)package::DecodeEntry(src, b.block, sink, error);
        return true;
    }
    bool BlockPastEnd(const package::PartInfo&, const package::StoredBlock&) override {
        return true;
    }
    bool PartDone(const package::PartInfo& part, package::ByteSource& src) override {
        if (part.number != 1) return true;
        const std::string copy = package::MakeAgentCopy(src, payloadStart_);
        if (!copy.empty() && copy.size() != payloadStart_ + package::kTrailerSize) __builtin_trap();
        return true;
    }

  private:
    uint64_t payloadStart_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputParts parts(std::string(reinterpret_cast<const char*>(data), size));
    Extractor extractor;
    std::string error;
    (void)package::WalkPackage("fuzz.exe", parts, extractor, error);
    return 0;
}
