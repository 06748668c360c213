#include "core/package/out_file.h"

#include "core/package/format.h"

#include <algorithm>

namespace package {

bool Seek64(std::FILE* f, uint64_t pos) {
#ifdef _WIN32
    return _fseeki64(f, int64_t(pos), SEEK_SET) == 0;
#else
    return fseeko(f, off_t(pos), SEEK_SET) == 0;
#endif
}

bool OutFile::Open(const std::string& path) {
    path_ = path;
    f_ = std::fopen(path.c_str(), "wb");
    return f_ != nullptr;
}

bool OutFile::Close() {
    bool ok = true;
    if (f_) ok = std::fclose(f_) == 0 && ok_;
    f_ = nullptr;
    return ok;
}

void OutFile::SeekTo(uint64_t pos) {
    if (!Seek64(f_, pos)) ok_ = false;
    pos_ = pos;
}

void OutFile::Write(const void* p, size_t n) {
    if (n && std::fwrite(p, 1, n, f_) != n) ok_ = false;
    pos_ += n;
    high_ = std::max(high_, pos_);
}

void OutFile::WriteLE32(uint32_t v) {
    uint8_t b[4];
    PutLE32(b, v);
    Write(b, 4);
}

} // namespace package
