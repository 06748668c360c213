#include "stub/package/unpack.h"

#include "core/package/entry.h"
#include "core/package/format.h"
#include "core/package/unpack_agent.h"
#include "core/package/walk.h"
#include "core/util/text.h"
#include "stub/package/read_ahead_source.h"
#include "stub/package/win_file_source.h"
#include "stub/ui/kdebug.h"
#include "stub/ui/kmsgbox.h"
#include "stub/util/abort_request.h"
#include "stub/util/files.h"
#include "stub/util/utils.h"
#include "win/errors.h"
#include "win/fs.h"
#include "win/handles.h"

#include <memory>
#include <set>

using namespace package;

namespace {

// Content goes out in writes of at most this size.
constexpr size_t kWriteChunk = 1048576;
constexpr char kDiskNumberTag[] = "<DISK_NUM>";

bool g_writeFailureShown = false;

std::string FileNamePart(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool SetDosDate(HANDLE file, uint32_t dosTime) {
    FILETIME local, utc;
    return DosDateTimeToFileTime(WORD(dosTime >> 16), WORD(dosTime), &local) &&
           LocalFileTimeToFileTime(&local, &utc) && SetFileTime(file, nullptr, nullptr, &utc);
}

// A close of the main window (the run's close request) that arrives while
// the extraction runs; one that was there before it started is not its own.
class CloseWatch {
  public:
    CloseWatch() : before_(AbortRequested()) {}
    bool Closed() const { return !before_ && AbortRequested(); }

  private:
    bool before_;
};

// Windows compares file names without case: "BIG.BIN" is "big.bin".
std::string NameKey(std::string name) {
    if (!name.empty()) CharUpperBuffA(&name[0], DWORD(name.size()));
    return name;
}

// Writes each entry's content to its output file as it is inflated. The
// first entry of a name in a run creates its file anew, whatever lay there
// before; later entries of that name append to it.
class EntryFileWriter : public EntrySink {
  public:
    EntryFileWriter(const std::string& target, ProgressHandler progress, std::string& runEntry,
                    int charset, const std::string& buttons, const CloseWatch& close)
        : target_(target), progress_(progress), runEntry_(runEntry), charset_(charset),
          buttons_(buttons), close_(close) {
        buffer_.reserve(kWriteChunk + kReadChunk);
    }

    bool Begin(const EntryHeader& h) override {
        if (close_.Closed()) return false;
        if (!IsSafeEntryName(h.name)) {
            ConsoleLine("UnPack: entry skipped, its name would leave the target folder: " +
                        Printable(h.name));
            return false;
        }
        if (!h.runEntry.empty()) runEntry_ = h.runEntry;
        path_ = target_ + "\\" + h.name;
        dosTime_ = h.dosTime;
        if (h.name.find('\\') != std::string::npos) MakeFolderOnce(FolderOf(path_));
        const bool firstOfName = created_.insert(NameKey(h.name)).second;
        bool existed = true;
        if (firstOfName) {
            existed = CreateAnew();
        } else {
            file_.reset(CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD error = GetLastError();
            LARGE_INTEGER zero{};
            if (file_ && !SetFilePointerEx(file_.get(), zero, nullptr, FILE_END)) {
                error = GetLastError();
                file_.reset();
            }
            SetLastError(error);
        }
        const DWORD openError = file_ ? 0 : GetLastError();
        // A file that could not be opened counts as new when it is not there.
        if (!file_) existed = win::FileExists(path_);
        if (!existed && progress_) progress_(kProgressStep, 0, 0, 0, 0, std::string());
        if (!file_) Fail(openError);
        return true;
    }

    bool Content(const char* data, size_t n) override {
        PumpMessagesWhenDue();
        if (close_.Closed()) return false;
        length_ += n;
        if (failed_) return true; // counted for the failure report
        buffer_.append(data, n);
        if (buffer_.size() >= kWriteChunk) Flush(false);
        return true;
    }

    // Ends the current entry; complete = every byte of it was decoded.
    void Finish(bool complete) {
        if (!path_.empty()) {
            if (!failed_) Flush(true);
            if (!failed_ && complete && dosTime_ != 0) SetDosDate(file_.get(), dosTime_);
            file_.reset();
            if (failed_) {
                Report();
                failedPath_ = path_;
                failedError_ = error_;
            }
        }
        path_.clear();
        buffer_.clear();
        length_ = 0;
        dosTime_ = 0;
        failed_ = false;
    }

  private:
    // CREATE_ALWAYS replaces what lay at the name and says whether anything
    // did, in one call. A read-only or hidden file refuses it: its attributes
    // are cleared and the create tried once more. Returns whether a file was
    // there before.
    bool CreateAnew() {
        HANDLE h = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD error = GetLastError();
        if (h == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED &&
            SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL)) {
            h = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
            error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_ALREADY_EXISTS;
        }
        file_.reset(h);
        SetLastError(error);
        return error == ERROR_ALREADY_EXISTS;
    }

    // Each folder of the run is created once, not looked up for every file.
    void MakeFolderOnce(const std::string& folder) {
        if (!folders_.insert(NameKey(folder)).second) return;
        DWORD ignored;
        win::CreateFolderTree(folder, ignored);
    }

    // Writes whole chunks, or everything with all.
    void Flush(bool all) {
        size_t done = 0;
        while (!failed_ && done < buffer_.size() && (all || buffer_.size() - done >= kWriteChunk)) {
            size_t n = buffer_.size() - done;
            if (n > kWriteChunk) n = kWriteChunk;
            DWORD written = 0;
            if (!WriteFile(file_.get(), buffer_.data() + done, DWORD(n), &written, nullptr) ||
                written != n) {
                Fail(GetLastError());
                break;
            }
            done += n;
        }
        buffer_.erase(0, done);
    }

    void Fail(DWORD error) {
        failed_ = true;
        error_ = error;
        buffer_.clear();
    }

    void Report() {
        ConsoleLine("UnPack: cannot write " + path_ + ": " + win::ErrorText(error_));
        if (g_writeFailureShown) return;
        g_writeFailureShown = true;
        WIN32_FILE_ATTRIBUTE_DATA attr{};
        uint64_t size = 0;
        if (GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &attr))
            size = uint64_t(attr.nFileSizeHigh) << 32 | attr.nFileSizeLow;
        ULARGE_INTEGER freeBytes{};
        std::string folder = FolderOf(path_) + "\\";
        if (!GetDiskFreeSpaceExA(folder.c_str(), &freeBytes, nullptr, nullptr))
            freeBytes.QuadPart = 0;
        UnPackUiHooks().errorMsg(path_ + "<P><P>Unable to save Extracted File!<P><P>" +
                                     win::ErrorText(error_) + "<P>" + "  Data Size: <T>" +
                                     std::to_string(length_) + " Bytes<P>" + "  File Size:  <T>" +
                                     std::to_string(size) + " Bytes<P>" + "  Bytes Free: <T>" +
                                     std::to_string(freeBytes.QuadPart) + " Bytes",
                                 charset_, buttons_);
    }

  public:
    // The file of the first entry that could not be written, or empty.
    const std::string& FailedPath() const { return failedPath_; }
    DWORD FailedError() const { return failedError_; }

  private:
    const std::string& target_;
    ProgressHandler progress_;
    std::string& runEntry_;
    int charset_;
    const std::string& buttons_;
    std::string path_;
    win::File file_;
    std::string buffer_;
    uint64_t length_ = 0;
    uint32_t dosTime_ = 0;
    bool failed_ = false;
    DWORD error_ = 0;
    const CloseWatch& close_;
    std::set<std::string> created_; // NameKey of every entry name written this run
    std::set<std::string> folders_; // NameKey of every folder made this run
    std::string failedPath_;
    DWORD failedError_ = 0;
};

void WriteAgentCopy(Win32FileSource& src, uint64_t payloadStart, const std::string& target,
                    const std::string& name) {
    std::string path = target + "\\" + name;
    std::string bytes = MakeAgentCopy(src, payloadStart);
    if (bytes.empty() || !IsSafeEntryName(name)) {
        ConsoleLine(win::ProcessIdText() + " No AU-Agent written: " + Printable(path));
        return;
    }
    FILETIME written{};
    bool haveTime = GetFileTime(src.Handle(), nullptr, nullptr, &written) != 0;
    win::File out(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD n = 0;
    if (!out || !WriteFile(out.get(), bytes.data(), DWORD(bytes.size()), &n, nullptr) ||
        n != bytes.size()) {
        ConsoleLine(win::ProcessIdText() + " No AU-Agent written: " + path + ": " +
                    win::ErrorText(GetLastError()));
        return;
    }
    if (haveTime) SetFileTime(out.get(), nullptr, nullptr, &written);
    ConsoleLine(win::ProcessIdText() + " New AU-Agent: " + path);
}

void Relay(ProgressHandler progress, int32_t kind, int32_t maximum) {
    if (progress) progress(kind, 0, maximum, 0, kind == kProgressStart ? 1 : 0, std::string());
}

// The disk prompt's texts, as the caller gives them.
struct DiskPrompt {
    const std::string& text; // holds kDiskNumberTag
    const std::string& title;
    const std::string& buttons;
    int charset;
    bool force; // ask for every part, even one that is there
};

// The part files as the stub reads them: through Win32, asking for the disk
// of a part that is not there, and dispatching messages between blocks.
class DiskParts : public PartFiles {
  public:
    DiskParts(const DiskPrompt& prompt, ProgressHandler progress)
        : ui_(UnPackUiHooks()), prompt_(prompt), progress_(progress) {}

    // A file that is there but cannot be opened reads as an empty part.
    std::unique_ptr<ByteSource> Open(const std::string& path) override {
        if (!win::FileExists(path)) return nullptr;
        auto file = std::make_unique<Win32FileSource>(path);
        current_ = file.get();
        return std::make_unique<ReadAheadSource>(std::move(file), PumpMessagesWhenDue);
    }

    bool NextPart(int number, const std::string& path) override {
        ui_.setAutoPlayCancel(true);
        bool carryOn = true;
        if (prompt_.force || !win::FileExists(path)) {
            if (!ejected_) {
                ui_.ejectCD(path);
                ejected_ = true;
            }
            bool ok;
            do {
                ok = ui_.confirmDisk(
                    ReplaceText(prompt_.text, kDiskNumberTag, std::to_string(number)),
                    prompt_.title, prompt_.charset, prompt_.buttons);
                WaitPumping(0, 500);
            } while (ok && !win::FileExists(path));
            carryOn = ok;
        }
        Relay(progress_, kProgressStep, 0);
        cancelled_ = !carryOn;
        return carryOn;
    }

    void BeforeBlock() override { PumpMessages(0); }

    // The part being read; valid while the walk is inside it.
    Win32FileSource& Current() { return *current_; }
    bool Cancelled() const { return cancelled_; }

  private:
    UnPackUi& ui_;
    const DiskPrompt& prompt_;
    ProgressHandler progress_;
    Win32FileSource* current_ = nullptr;
    bool ejected_ = false;
    bool cancelled_ = false;
};

// Writes the entries of every part into the target folder and, after the
// first part, the agent copy.
class TargetWriter : public PackageVisitor {
  public:
    TargetWriter(DiskParts& parts, const std::string& target, const std::string& agentName,
                 const DiskPrompt& prompt, ProgressHandler progress, std::string& runEntry,
                 bool& checkPassed)
        : parts_(parts), target_(target), agentName_(agentName), prompt_(prompt),
          progress_(progress), checkPassed_(checkPassed),
          files_(target, progress, runEntry, prompt.charset, prompt.buttons, close_) {}

    // The error that ended extraction (zlib's message), or empty.
    const std::string& Error() const { return error_; }

    bool Part(const PartInfo& part, ByteSource&) override {
        if (part.number == 1)
            ConsoleLine("FileInfo.FilesCount=" + std::to_string(part.trailer.FileCount()));
        checkPassed_ = part.checkPassed;
        if (!part.checkPassed) return true;
        ConsoleLine("FileLen=" + std::to_string(part.end));
        payloadStart_ = 0;
        if (!part.trailer.MagicMatches()) return true;
        if (part.number == 1) Relay(progress_, kProgressStart, int32_t(part.trailer.FileCount()));
        DWORD folderError;
        if (!win::CreateFolderTree(target_, folderError))
            UnPackUiHooks().errorMsg(target_ + "<P><P>Unable to create Directory!<P><P>" +
                                         win::ErrorText(folderError),
                                     prompt_.charset, prompt_.buttons);
        return true;
    }

    bool Block(const PartInfo& part, ByteSource& src, const BlockInfo& b) override {
        if (b.counter == part.trailer.BlockCount()) payloadStart_ = b.block.Next();
        if (b.isHeader) return true;
        std::string zlibError;
        EntryResult r = DecodeEntry(src, b.block, files_, zlibError);
        files_.Finish(r == EntryResult::Ok);
        // The extraction goes on, but with a file that could not be written
        // it has failed: nothing is started.
        if (!files_.FailedPath().empty() && error_.empty()) {
            error_ = "Unable to save extracted file " + files_.FailedPath() + ": " +
                     win::ErrorText(files_.FailedError());
            ConsoleLine("UnPack: " + error_);
        }
        if (close_.Closed()) {
            error_ = "Extraction stopped: the window was closed";
            ConsoleLine("UnPack: " + error_);
            return false;
        }
        if (r != EntryResult::InflateError) return true;
        error_ = "Extraction error in " + part.path + ": " + zlibError;
        ConsoleLine("UnPack: " + error_);
        return false;
    }

    // Nothing of the block is written.
    bool BlockPastEnd(const PartInfo& part, const StoredBlock& block) override {
        ConsoleLine("UnPack: block at " + std::to_string(block.offset) + " runs past the end of " +
                    part.path);
        return true;
    }

    bool PartDone(const PartInfo& part, ByteSource&) override {
        if (part.number == 1 && part.trailer.MagicMatches() && !agentName_.empty() &&
            IsAgentCopySource(part.path))
            WriteAgentCopy(parts_.Current(), payloadStart_, target_, agentName_);
        return true;
    }

  private:
    DiskParts& parts_;
    const std::string& target_;
    const std::string& agentName_;
    const DiskPrompt& prompt_;
    ProgressHandler progress_;
    bool& checkPassed_;
    CloseWatch close_;
    EntryFileWriter files_;
    uint64_t payloadStart_ = 0; // end of the header blocks in part 1
    std::string error_;
};

bool DefaultConfirmDisk(const std::string& text, const std::string& title, int charset,
                        const std::string& buttons) {
    return ConfirmOkCancel(1, text, title, charset, buttons);
}

void DefaultErrorMsg(const std::string& text, int charset, const std::string& buttons) {
    ErrorMsg(0, text, std::string(), charset, buttons);
}

} // namespace

UnPackUi DefaultUnPackUi() {
    return UnPackUi{DefaultConfirmDisk, DefaultErrorMsg, SetAutoPlayCancel, EjectCD};
}

UnPackUi& UnPackUiHooks() {
    static UnPackUi ui = DefaultUnPackUi();
    return ui;
}

void ResetUnPackWriteFailure() {
    g_writeFailureShown = false;
}

std::string Extract(const std::string& packagePath, const std::string& targetFolder,
                    const std::string& agentCopyName, bool& checkPassed, ProgressHandler progress,
                    const std::string& diskPrompt, const std::string& promptTitle,
                    const std::string& buttons, int charset, bool forcePrompt,
                    std::string& runEntry) {
    const DWORD started = GetTickCount();
    runEntry.clear();
    checkPassed = false;
    Relay(progress, kProgressStart, 0);
    const std::string agentName = FileNamePart(agentCopyName);
    const DiskPrompt prompt{diskPrompt, promptTitle, buttons, charset, forcePrompt};
    DiskParts parts(prompt, progress);
    TargetWriter writer(parts, targetFolder, agentName, prompt, progress, runEntry, checkPassed);
    std::string walkError;
    std::string error;
    if (WalkPackage(packagePath, parts, writer, walkError) == WalkResult::TooManyParts) {
        error = walkError;
        ConsoleLine("UnPack: " + error);
    } else {
        error = writer.Error();
    }

    // Nothing is started after a cancelled prompt or damaged data.
    if (parts.Cancelled() || !error.empty()) runEntry.clear();
    ConsoleLine("UnCompressTime: " + std::to_string(GetTickCount() - started) + " MS");
    ConsoleLine("");
    WaitPumping(0, 500);
    return error;
}
