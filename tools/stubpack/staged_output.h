#pragma once
// Outputs written under temporary names beside their targets and renamed over
// them only once everything succeeded, so that a failed or killed run leaves
// an earlier output untouched and nothing new behind.
#include <cstdio>
#include <string>
#include <vector>

namespace stubpack {

// The temporary base name of a target: a hidden name in the target's folder
// (so the final rename stays on one file system) that carries this process id.
std::string StagingName(const std::string& target);

// Removes staged files of earlier runs for this target whose process is gone
// (a run killed with SIGKILL cannot clean up after itself).
void RemoveStaleStaging(const std::string& target);

// A package and its part files, staged. The builder writes Path() and
// Path().001, ...; Commit renames them over the target and its parts.
class StagedPackage {
  public:
    explicit StagedPackage(std::string target);
    ~StagedPackage();
    StagedPackage(const StagedPackage&) = delete;
    StagedPackage& operator=(const StagedPackage&) = delete;

    const std::string& Path() const { return staged_; }
    // staged: the files written, the package first, then its parts in order.
    // Part files of an earlier output beyond the new count are removed.
    bool Commit(const std::vector<std::string>& staged, std::string& error);

  private:
    void RemoveStaged();
    std::string target_, staged_;
    bool committed_ = false;
};

// One file staged beside its target (an extracted file).
class StagedFile {
  public:
    StagedFile() = default;
    ~StagedFile() { Discard(); }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Opens a fresh staging file for target; with appendTo set, it starts as
    // a copy of that file. The message gives the system's reason.
    bool Open(const std::string& target, bool copyTarget, std::string& error);
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Target() const { return target_; }
    bool Write(const char* p, size_t n, std::string& error);
    // Closes and renames over the target.
    bool Commit(std::string& error);
    // Closes and removes the staging file; the target stays as it was.
    void Discard();

  private:
    std::string target_, staged_;
    std::FILE* file_ = nullptr;
};

} // namespace stubpack
