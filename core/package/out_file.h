#pragma once
// The file the package writer writes: stdio at explicit 64-bit positions,
// with the first write error kept until Close.
#include <cstdint>
#include <cstdio>
#include <string>

namespace package {

bool Seek64(std::FILE* f, uint64_t pos);

// The output file, written at an explicit position.
class OutFile {
  public:
    OutFile() = default;
    ~OutFile() { Close(); }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    bool Open(const std::string& path);
    bool Close();
    uint64_t Pos() const { return pos_; }
    uint64_t High() const { return high_; }
    void SeekTo(uint64_t pos);
    void Write(const void* p, size_t n);
    void Write(const std::string& s) { Write(s.data(), s.size()); }
    void WriteLE32(uint32_t v);
    bool Ok() const { return ok_ && f_; }
    const std::string& Path() const { return path_; }
    // "cannot write PATH: the system's reason" for the first failure.
    std::string WriteError() const;

  private:
    std::FILE* f_ = nullptr;
    std::string path_;
    uint64_t pos_ = 0, high_ = 0;
    bool ok_ = true;
    int errno_ = 0; // of the first failure
    void Failed();
};

} // namespace package
