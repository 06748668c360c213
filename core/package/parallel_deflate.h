#pragma once
// Parallel deflate of one zlib stream: the entry text is cut into fixed
// blocks, each deflated raw on a worker thread with the previous 32 KiB as
// its dictionary and ended with a sync flush, so that the blocks join into
// one stream whose bytes do not depend on the number of threads.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace package {

// The dictionary each block after the first gets: the tail of the block before.
constexpr size_t kDeflateDictSize = 32768;

// The two-byte zlib header that deflate writes at this level.
std::string ZlibHeader(int level);

// One block of an entry (or a whole entry that goes out stored).
struct DeflateJob {
    // Input, set by the planner.
    size_t entry = 0;
    bool first = false, last = false;
    bool stored = false; // the whole entry goes out stored, no compression
    std::string dict, data;
    // Output, set by a worker.
    std::string out;
    uLong adler = 1;
    bool failed = false;
    bool done = false;
};

// Worker threads that deflate submitted jobs in any order; the writer waits
// for each job in its own order. Submitted jobs must outlive the pool: its
// destructor drops the queued ones and joins the workers.
class DeflatePool {
  public:
    DeflatePool(unsigned threads, int level);
    ~DeflatePool();
    DeflatePool(const DeflatePool&) = delete;
    DeflatePool& operator=(const DeflatePool&) = delete;
    void Submit(DeflateJob* job);
    void Wait(DeflateJob* job);

  private:
    void Loop();
    int level_;
    std::mutex m_;
    std::condition_variable cv_, doneCv_;
    std::deque<DeflateJob*> queue_;
    std::vector<std::thread> threads_;
    bool quit_ = false;
};

} // namespace package
