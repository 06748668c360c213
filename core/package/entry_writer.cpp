#include "core/package/entry_writer.h"

#include "core/package/byte_source.h"
#include "core/package/entry.h"
#include "core/package/parallel_deflate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <zlib.h>

namespace package {

namespace {

// Deflate tries these samples before it compresses a large entry whole.
constexpr size_t kSampleSize = 16384;
constexpr int kSampleCount = 4;

// Sequential reads of one payload file at a time.
class SourceReader {
  public:
    bool Read(const std::string& path, uint64_t offset, size_t n, std::string& out) {
        if (path != path_) {
            errno = 0;
            src_.reset(new StdFileSource(path));
            path_ = path;
            openErrno_ = src_->IsOpen() ? 0 : errno;
        }
        out.resize(n);
        if (!src_->IsOpen()) {
            reason_ = openErrno_ ? std::strerror(openErrno_) : "cannot open";
            return false;
        }
        errno = 0;
        if (n == 0 || src_->ReadExact(offset, &out[0], n)) return true;
        reason_ = errno ? std::strerror(errno) : "it is shorter than when the folder was read";
        return false;
    }
    // The system's reason for the last failed read.
    const std::string& Reason() const { return reason_; }

  private:
    std::unique_ptr<StdFileSource> src_;
    std::string path_, reason_;
    int openErrno_ = 0;
};

// True when samples spread over the content do not shrink under deflate, so
// the entry is stored without compressing it all first.
bool LooksIncompressible(SourceReader& reader, const PayloadFile& f, const EntryPlan& e, int level,
                         bool& readOk) {
    readOk = true;
    if (e.length <= kCompressBlock) return false;
    uint64_t in = 0, out = 0;
    std::string sample, packed;
    for (int i = 0; i < kSampleCount; ++i) {
        uint64_t at = e.offset + (e.length - kSampleSize) * uint64_t(i) / (kSampleCount - 1);
        if (!reader.Read(f.sourcePath, at, kSampleSize, sample)) {
            readOk = false;
            return false;
        }
        uLongf n = compressBound(uLong(sample.size()));
        packed.resize(n);
        compress2(reinterpret_cast<Bytef*>(&packed[0]), &n,
                  reinterpret_cast<const Bytef*>(sample.data()), uLong(sample.size()), level);
        in += sample.size();
        out += n;
    }
    return out * 100 >= in * 99;
}

// Writes all entries to out at its position, compressing on the pool.
class EntryWriter {
  public:
    EntryWriter(const BuildOptions& opt, const std::vector<EntryPlan>& plan, OutFile& out)
        : opt_(opt), plan_(plan), out_(out) {}

    bool Run(std::vector<WrittenEntry>& written, std::string& error) {
        unsigned hw = std::max(1u, std::thread::hardware_concurrency());
        unsigned threads = opt_.threads ? opt_.threads : hw;
        size_t maxInFlight = std::min<size_t>(4 * size_t(threads), 64);
        // Declared before the pool so that, when an error returns early, the
        // pool's workers are joined before the jobs they may hold are freed.
        std::deque<std::unique_ptr<DeflateJob>> inflight;
        DeflatePool pool(threads, opt_.level);
        written.assign(plan_.size(), {});
        total_ = 0;
        for (const EntryPlan& e : plan_)
            total_ += e.TextLength();

        size_t nextEntry = 0;
        uint64_t nextBlockAt = 0; // offset in the current entry's text
        std::string prevTail;
        while (true) {
            while (inflight.size() < maxInFlight && nextEntry < plan_.size()) {
                std::unique_ptr<DeflateJob> job;
                if (!NextJob(nextEntry, nextBlockAt, prevTail, job, error)) return false;
                if (!job->stored) pool.Submit(job.get());
                inflight.push_back(std::move(job));
            }
            if (inflight.empty()) break;
            DeflateJob* job = inflight.front().get();
            if (!job->stored) pool.Wait(job);
            if (!WriteJob(*job, written[job->entry], error)) return false;
            inflight.pop_front();
        }
        return true;
    }

  private:
    // Cuts the next block of the entry text, or the next entry when it is stored whole.
    bool NextJob(size_t& entry, uint64_t& at, std::string& prevTail,
                 std::unique_ptr<DeflateJob>& job, std::string& error) {
        const EntryPlan& e = plan_[entry];
        const PayloadFile& f = opt_.files[e.file];
        job.reset(new DeflateJob);
        job->entry = entry;
        job->first = at == 0;
        if (at == 0) {
            bool readOk;
            job->stored = LooksIncompressible(reader_, f, e, opt_.level, readOk);
            if (!readOk) return ReadError(f, error);
            if (job->stored) {
                job->last = true;
                ++entry;
                return true;
            }
        }
        uint64_t textLen = e.TextLength();
        uint64_t n = std::min<uint64_t>(kCompressBlock, textLen - at);
        // The header and its 0x00 lie in the first block, the rest is file content.
        std::string& data = job->data;
        if (at == 0) {
            data = e.header;
            data += '\0';
            std::string content;
            if (!reader_.Read(f.sourcePath, e.offset, size_t(n - data.size()), content))
                return ReadError(f, error);
            data += content;
        } else {
            uint64_t contentAt = at - (e.header.size() + 1);
            if (!reader_.Read(f.sourcePath, e.offset + contentAt, size_t(n), data))
                return ReadError(f, error);
        }
        if (!job->first) job->dict = prevTail;
        at += n;
        job->last = at == textLen;
        if (job->last) {
            prevTail.clear();
            at = 0;
            ++entry;
        } else {
            size_t keep = std::min(kDeflateDictSize, data.size());
            prevTail.assign(data, data.size() - keep, keep);
        }
        return true;
    }

    bool ReadError(const PayloadFile& f, std::string& error) {
        error = "cannot read " + f.sourcePath + ": " + reader_.Reason();
        return false;
    }

    bool WriteJob(DeflateJob& job, WrittenEntry& w, std::string& error) {
        const EntryPlan& e = plan_[job.entry];
        if (job.stored) return WriteStored(e, w, error);
        if (job.failed) {
            error = "deflate failed on " + opt_.files[e.file].sourcePath;
            return false;
        }
        if (job.first) {
            w.offset = out_.Pos();
            out_.WriteLE32(0);
            out_.Write(ZlibHeader(opt_.level));
            adler_ = job.adler;
        } else {
            adler_ = adler32_combine(adler_, job.adler, z_off_t(blockLength(job, e)));
        }
        out_.Write(job.out);
        std::string().swap(job.out);
        Progress(blockLength(job, e));
        if (!job.last) return out_.Ok() || WriteError(error);
        uint8_t a[4] = {uint8_t(adler_ >> 24), uint8_t(adler_ >> 16), uint8_t(adler_ >> 8),
                        uint8_t(adler_)};
        out_.Write(a, 4);
        uint64_t packed = out_.Pos() - w.offset - 4;
        if (packed >= e.TextLength()) {
            // Deflate did not make it smaller: the entry is stored instead.
            out_.SeekTo(w.offset);
            return WriteStored(e, w, error, false);
        }
        uint64_t end = out_.Pos();
        out_.SeekTo(w.offset);
        out_.WriteLE32(uint32_t(packed));
        out_.SeekTo(end);
        w.storedLength = packed;
        w.compressed = true;
        return out_.Ok() || WriteError(error);
    }

    // Block lengths are not kept in the job once its data is freed; they follow
    // from the fixed block size and the entry text length.
    uint64_t blockLength(const DeflateJob& job, const EntryPlan& e) const {
        if (!job.last) return kCompressBlock;
        uint64_t len = e.TextLength() % kCompressBlock;
        return len ? len : kCompressBlock;
    }

    // counted: whether the bytes count for progress (not when a deflated
    // entry that did not shrink is written again).
    bool WriteStored(const EntryPlan& e, WrittenEntry& w, std::string& error, bool counted = true) {
        const PayloadFile& f = opt_.files[e.file];
        w.offset = out_.Pos();
        w.storedLength = e.TextLength();
        w.compressed = false;
        out_.WriteLE32(uint32_t(0) - uint32_t(e.TextLength()));
        out_.Write(e.header);
        out_.Write("\0", 1);
        if (counted) Progress(e.header.size() + 1);
        std::string buf;
        for (uint64_t at = 0; at < e.length;) {
            size_t n = size_t(std::min<uint64_t>(kCompressBlock, e.length - at));
            if (!reader_.Read(f.sourcePath, e.offset + at, n, buf)) return ReadError(f, error);
            out_.Write(buf);
            at += n;
            if (counted) Progress(n);
        }
        return out_.Ok() || WriteError(error);
    }

    bool WriteError(std::string& error) {
        error = out_.WriteError();
        return false;
    }

    // Progress counts entry-text bytes, so it moves inside large files too.
    void Progress(uint64_t n) {
        done_ += n;
        if (opt_.progress) opt_.progress(done_, total_);
    }

    const BuildOptions& opt_;
    const std::vector<EntryPlan>& plan_;
    OutFile& out_;
    SourceReader reader_;
    uLong adler_ = 1;
    uint64_t done_ = 0, total_ = 0;
};

} // namespace

std::vector<EntryPlan> PlanEntries(const std::vector<PayloadFile>& files, uint64_t maxContent) {
    std::vector<EntryPlan> plan;
    for (size_t i = 0; i < files.size(); ++i) {
        const PayloadFile& f = files[i];
        std::string name = f.storedName;
        if (f.run) name += std::string(1, kRunFileMarker) + f.runArgs;
        std::string header = MakeEntryHeader(name, f.dosTime);
        uint64_t off = 0;
        do {
            uint64_t len = std::min(maxContent, f.size - off);
            plan.push_back({i, header, off, len});
            off += len;
        } while (off < f.size);
    }
    return plan;
}

bool WriteEntries(const BuildOptions& opt, const std::vector<EntryPlan>& plan, OutFile& out,
                  std::vector<WrittenEntry>& written, std::string& error) {
    EntryWriter writer(opt, plan, out);
    return writer.Run(written, error);
}

void FillResult(const std::vector<EntryPlan>& plan, const std::vector<WrittenEntry>& w,
                const std::vector<int>& parts, const BuildOptions& opt, BuildResult& result) {
    result.entries.clear();
    result.payloadBytes = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        result.entries.push_back({opt.files[plan[i].file].storedName, plan[i].TextLength(),
                                  w[i].storedLength, w[i].compressed, parts[i]});
        result.payloadBytes += 4 + w[i].storedLength;
    }
}

} // namespace package
