/*
 * Serves reads of the wrapped file from a 1 MB window. A request inside the window is copied out
 * of it. A miss smaller than the window refills the window from the missed offset, and a miss of
 * at least that size goes straight to the file. The callback runs after every real file read.
 */
#include "stub/package/read_ahead_source.h"

#include <cstring>

namespace package {

ReadAheadSource::ReadAheadSource(std::unique_ptr<ByteSource> file, void (*afterRead)())
    : file_(std::move(file)), afterRead_(afterRead) {}

size_t ReadAheadSource::ReadAt(uint64_t offset, void* buf, size_t n) {
    char* out = static_cast<char*>(buf);
    size_t done = 0;
    while (done < n) {
        const uint64_t at = offset + done;
        // A request can span the window's end. For example, with the window covering [0, 1 MB),
        // 100 bytes at 1 MB - 40 copy 40 bytes, then the window is refilled at 1 MB and the other
        // 60 bytes are copied.
        if (at >= windowStart_ && at < windowStart_ + windowSize_) {
            const size_t from = size_t(at - windowStart_);
            size_t take = windowSize_ - from;
            if (take > n - done) take = n - done;
            std::memcpy(out + done, window_.data() + from, take);
            done += take;
            continue;
        }
        const size_t left = n - done;
        if (left >= kReadAheadSize) {
            // Large enough on its own: straight into the caller's buffer.
            const size_t got = file_->ReadAt(at, out + done, left);
            if (afterRead_) afterRead_();
            return done + got;
        }
        window_.resize(kReadAheadSize);
        windowStart_ = at;
        windowSize_ = file_->ReadAt(at, window_.data(), kReadAheadSize);
        if (afterRead_) afterRead_();
        // A refill that brings 0 bytes means end of file; only the bytes copied so far are
        // returned.
        if (windowSize_ == 0) break;
    }
    return done;
}

} // namespace package
