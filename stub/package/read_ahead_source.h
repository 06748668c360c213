#pragma once
// Large reads for the package walk, which asks for 4-byte lengths, 4 KB
// check blocks and 64 KB entry chunks in file order: each of those would
// otherwise be a call into the system.
#include "core/package/byte_source.h"

#include <memory>
#include <vector>

namespace package {

constexpr size_t kReadAheadSize = 1048576;

class ReadAheadSource : public ByteSource {
  public:
    // afterRead (may be null) runs after every read of the file itself.
    ReadAheadSource(std::unique_ptr<ByteSource> file, void (*afterRead)());
    int64_t Size() override { return file_->Size(); }
    size_t ReadAt(uint64_t offset, void* buf, size_t n) override;

  private:
    std::unique_ptr<ByteSource> file_;
    void (*afterRead_)();
    std::vector<char> window_;
    uint64_t windowStart_ = 0;
    size_t windowSize_ = 0;
};

} // namespace package
