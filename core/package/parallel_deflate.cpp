/*
 * Deflates blocks on worker threads, each thread owning one raw-deflate stream. Submit queues a
 * job under one mutex; a worker takes it, compresses it with the given dictionary, stores the
 * adler32 of its input, frees the input and marks it done, and Wait blocks until that flag is set.
 * ZlibHeader gives the two-byte header that raw deflate leaves out, so the caller can add it in
 * front of the joined blocks.
 */
#include "core/package/parallel_deflate.h"

namespace package {

namespace {

// The FLEVEL bits zlib writes: 0 for levels 0 and 1, 1 for 2 to 5, 2 for 6 and 3 for 7 to 9.
int ZlibHeaderLevelBits(int level) {
    if (level < 2) return 0;
    if (level < 6) return 1;
    return level == 6 ? 2 : 3;
}

// A raw-deflate compressor kept per worker thread.
class Deflater {
  public:
    explicit Deflater(int level) {
        // windowBits -15 makes a raw stream with a 32 KiB window and no zlib header or checksum.
        ok_ = deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ok_) deflateEnd(&z_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // Compresses one block; the last block of a stream finishes it, others end
    // byte-aligned with a sync flush so the blocks can be joined.
    bool Run(const std::string& dict, const std::string& in, bool last, std::string& out) {
        // Resetting per block means the only history carried over is the dictionary.
        if (!ok_ || deflateReset(&z_) != Z_OK) return false;
        if (!dict.empty() && deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(dict.data()),
                                                  uInt(dict.size())) != Z_OK)
            return false;
        // deflateBound plus a margin lets one deflate call take the whole block.
        out.resize(deflateBound(&z_, uLong(in.size())) + 16);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = uInt(in.size());
        z_.next_out = reinterpret_cast<Bytef*>(&out[0]);
        z_.avail_out = uInt(out.size());
        int rc = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
        // The last block must reach the stream end; any other block must return Z_OK with all of
        // its input consumed.
        if (last ? rc != Z_STREAM_END : rc != Z_OK || z_.avail_in != 0) return false;
        out.resize(out.size() - z_.avail_out);
        return true;
    }

  private:
    z_stream z_{};
    bool ok_ = false;
};

} // namespace

std::string ZlibHeader(int level) {
    // 0x78 is the CMF byte for deflate with a 32 KiB window; FLEVEL goes in bits 6-7 and the
    // addition makes the 16-bit value a multiple of 31. Level 9: 0x78C0 = 30912, remainder 5, plus
    // 26 gives 0x78DA; level 6 gives 0x789C.
    unsigned h = 0x78u << 8 | unsigned(ZlibHeaderLevelBits(level)) << 6;
    h += 31 - h % 31;
    return std::string{char(h >> 8), char(h & 0xFF)};
}

DeflatePool::DeflatePool(unsigned threads, int level) : level_(level) {
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Loop(); });
}

DeflatePool::~DeflatePool() {
    {
        std::lock_guard<std::mutex> lock(m_);
        quit_ = true;
        // Jobs nobody will wait for any more (the writer stopped at an error)
        // are dropped; a job a worker holds is finished before the join.
        queue_.clear();
    }
    cv_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void DeflatePool::Submit(DeflateJob* job) {
    {
        std::lock_guard<std::mutex> lock(m_);
        queue_.push_back(job);
    }
    cv_.notify_one();
}

void DeflatePool::Wait(DeflateJob* job) {
    std::unique_lock<std::mutex> lock(m_);
    doneCv_.wait(lock, [job] { return job->done; });
}

void DeflatePool::Loop() {
    Deflater d(level_);
    for (;;) {
        DeflateJob* job;
        {
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            // Only reached with an empty queue after quit, since the destructor cleared it; a
            // worker with no job exits.
            if (queue_.empty()) return;
            job = queue_.front();
            queue_.pop_front();
        }
        // Done outside the lock: until done is set, only this worker touches the job.
        job->failed = !d.Run(job->dict, job->data, job->last, job->out);
        job->adler =
            adler32(1, reinterpret_cast<const Bytef*>(job->data.data()), uInt(job->data.size()));
        // Swapping with empty strings frees the input memory as soon as the block is compressed.
        std::string().swap(job->dict);
        std::string().swap(job->data);
        {
            std::lock_guard<std::mutex> lock(m_);
            // Set under the mutex so Wait's predicate, checked under the same mutex, cannot miss
            // it.
            job->done = true;
        }
        doneCv_.notify_all();
    }
}

} // namespace package
