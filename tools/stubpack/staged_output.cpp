/*
 * Writes outputs under hidden, per-process names beside their targets and renames them into place
 * only on commit. StagingName builds the name from the target and the process id, and
 * RemoveStaleStaging uses the same prefix to delete files left by dead processes. StagedPackage
 * registers its staging base with the signal handler for its whole life and removes every staged
 * file unless Commit succeeded. StagedFile registers one file from a successful Open until Commit
 * or Discard.
 */
#include "tools/stubpack/staged_output.h"

#include "core/package/part_names.h"
#include "tools/stubpack/signal_cleanup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#ifdef _WIN32
#include <process.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace stubpack {

namespace {

constexpr const char kStagingMark[] = ".stubpack-";

long ProcessId() {
#ifdef _WIN32
    return long(_getpid());
#else
    return long(getpid());
#endif
}

bool ProcessGone(long pid) {
#ifdef _WIN32
    (void)pid;
    return false; // no cheap test; stale files stay for the user to remove
#else
    // Signal 0 only tests whether the process exists. Only ESRCH counts as gone, so files stay
    // when the process belongs to another user (EPERM) or when the pid could not be parsed and is
    // 0.
    return pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#endif
}

void RemoveQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

} // namespace

std::string StagingName(const std::string& target) {
    fs::path t(target);
    // For target out/pkg.exe in process 1234 this gives out/.pkg.exe.stubpack-1234.
    std::string name = "." + t.filename().string() + kStagingMark + std::to_string(ProcessId());
    return (t.parent_path() / name).string();
}

void RemoveStaleStaging(const std::string& target) {
    fs::path t(target);
    std::string prefix = "." + t.filename().string() + kStagingMark;
    fs::path dir = t.parent_path().empty() ? fs::path(".") : t.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // strtol stops at the first non-digit, so a part file named .pkg.exe.stubpack-1234.001
        // also yields 1234 and is removed with its package.
        long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (ProcessGone(pid)) RemoveQuietly(it->path().string());
    }
}

StagedPackage::StagedPackage(std::string target)
    : target_(std::move(target)), staged_(StagingName(target_)) {
    AddStagedBase(staged_);
}

StagedPackage::~StagedPackage() {
    // A committed package keeps its files. The base is unregistered either way, so the handler no
    // longer deletes it.
    if (!committed_) RemoveStaged();
    RemoveStagedBase(staged_);
}

void StagedPackage::RemoveStaged() {
    for (const char* suffix : {"", ".spool", ".signing", ".pass", ".ca"})
        RemoveQuietly(staged_ + suffix);
    for (int n = 1; n <= package::kMaxParts; ++n) {
        std::error_code ec;
        // fs::remove returns false for a missing file, so removal stops at the first absent part.
        if (!fs::remove(package::NthPartName(staged_, n), ec)) break;
    }
}

bool StagedPackage::Commit(const std::vector<std::string>& staged, std::string& error) {
    // Parts first and the package (or first-disk stub) last: a reader that
    // starts from the target never finds it before its parts are in place.
    for (size_t i = staged.size(); i-- > 0;) {
        std::string to = i == 0 ? target_ : package::NthPartName(target_, int(i));
        std::error_code ec;
        fs::rename(staged[i], to, ec);
        if (ec) {
            error = "cannot rename " + staged[i] + " to " + to + ": " + ec.message();
            return false;
        }
    }
    committed_ = true;
    // Parts of an earlier, longer set would otherwise read as belonging to this one.
    for (int n = int(staged.size()); n <= package::kMaxParts; ++n) {
        std::error_code ec;
        if (!fs::remove(package::NthPartName(target_, n), ec)) break;
    }
    return true;
}

bool StagedFile::Open(const std::string& target, bool copyTarget, std::string& error) {
    // Any earlier staging is dropped first, so one object can be reopened for another target.
    Discard();
    target_ = target;
    staged_ = StagingName(target);
    if (copyTarget) {
        std::error_code ec;
        fs::copy_file(target, staged_, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "cannot copy " + target + ": " + ec.message();
            return false;
        }
    }
    errno = 0;
    // When the target was copied, append mode keeps its bytes and new writes go after them.
    file_ = std::fopen(staged_.c_str(), copyTarget ? "ab" : "wb");
    if (!file_) {
        error = "cannot create " + staged_ + ": " + std::strerror(errno);
        RemoveQuietly(staged_);
        return false;
    }
    // The file is registered only once it exists, so a failed open leaves nothing for the handler.
    AddStagedBase(staged_);
    return true;
}

bool StagedFile::Write(const char* p, size_t n, std::string& error) {
    errno = 0;
    if (std::fwrite(p, 1, n, file_) == n) return true;
    error = "cannot write " + target_ + ": " + std::strerror(errno);
    return false;
}

bool StagedFile::Commit(std::string& error) {
    errno = 0;
    // fclose flushes buffered data, so a write error such as a full disk can first appear here.
    // file_ is cleared before Discard so that the file is not closed twice.
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok) {
        error = "cannot write " + target_ + ": " + std::strerror(errno);
        Discard();
        return false;
    }
    std::error_code ec;
    fs::rename(staged_, target_, ec);
    if (ec) {
        error = "cannot rename " + staged_ + " to " + target_ + ": " + ec.message();
        Discard();
        return false;
    }
    // The base is unregistered and staged_ cleared, so the destructor's Discard removes nothing;
    // the renamed file is now the target.
    RemoveStagedBase(staged_);
    staged_.clear();
    return true;
}

void StagedFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (staged_.empty()) return;
    RemoveQuietly(staged_);
    RemoveStagedBase(staged_);
    staged_.clear();
}

} // namespace stubpack
