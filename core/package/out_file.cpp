/*
 * Output file over stdio that tracks its own logical position and the highest position reached.
 * Every failure goes through Failed, which keeps the errno of the first one only; later calls keep
 * moving the position, so a caller can write a whole run and check Ok or Close once.
 */
#include "core/package/out_file.h"

#include "core/package/format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace package {

// Absolute seek that takes 64-bit positions on both platforms; true on success.
bool Seek64(std::FILE* f, uint64_t pos) {
#ifdef _WIN32
    return _fseeki64(f, int64_t(pos), SEEK_SET) == 0;
#else
    return fseeko(f, off_t(pos), SEEK_SET) == 0;
#endif
}

bool OutFile::Open(const std::string& path) {
    path_ = path;
    errno = 0;
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) Failed();
    return f_ != nullptr;
}

bool OutFile::Close() {
    bool ok = true;
    if (f_) {
        errno = 0;
        if (std::fclose(f_) != 0) Failed();
        // False when any earlier open, seek or write failed, not only when fclose does.
        ok = ok_;
    }
    f_ = nullptr;
    return ok;
}

void OutFile::Failed() {
    if (ok_) errno_ = errno;
    ok_ = false;
}

std::string OutFile::WriteError() const {
    return "cannot write " + path_ + ": " + (errno_ ? std::strerror(errno_) : "write error");
}

void OutFile::SeekTo(uint64_t pos) {
    errno = 0;
    if (!f_ || !Seek64(f_, pos)) Failed();
    // The position moves even when the seek fails, so Pos always matches what was asked for.
    pos_ = pos;
}

void OutFile::Write(const void* p, size_t n) {
    errno = 0;
    if (n && (!f_ || std::fwrite(p, 1, n, f_) != n)) Failed();
    pos_ += n;
    // FinishFile compares this high-water mark with the trailer end to see whether bytes were left
    // beyond it.
    high_ = std::max(high_, pos_);
}

void OutFile::WriteLE32(uint32_t v) {
    uint8_t b[4];
    PutLE32(b, v);
    Write(b, 4);
}

} // namespace package
