/*
 * File-system helpers on Win32: file size, reading part of a file, writing or appending text with
 * optional chunked progress and a DOS-packed timestamp, free disk space, recursive searches for a
 * file or folder in one tree or on every drive of a type, deleting files and folder trees without
 * following links, writing and starting a batch that deletes the running program, and ejecting a
 * CD. Searches and deletions walk folders with FindFirstFileA and skip the "." and ".." entries.
 * Searches call PumpMessages(0) after each entry and return the first hit found depth-first.
 * Writes report success only when every byte went out.
 */
#include "stub/util/files.h"

#include "core/util/pathtext.h"
#include "core/util/text.h"
#include "stub/util/console.h"
#include "stub/util/owned_folder.h"
#include "stub/util/paths.h"
#include "stub/util/utils.h"
#include "win/fs.h"
#include "win/handles.h"

#include <vector>

namespace {

bool IsDotEntry(const char* name) {
    return (name[0] == '.' && name[1] == '\0') ||
           (name[0] == '.' && name[1] == '.' && name[2] == '\0');
}

bool IsSubfolder(const WIN32_FIND_DATAA& fd) {
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsDotEntry(fd.cFileName);
}

// fileDate carries the DOS date in its high 16 bits and the time in the low 16; it is read as
// local time, converted to UTC and set as the last-write time only.
bool SetDate(HANDLE file, int32_t fileDate) {
    FILETIME local, utc;
    const uint32_t packed = static_cast<uint32_t>(fileDate);
    if (!DosDateTimeToFileTime(static_cast<WORD>(packed >> 16), static_cast<WORD>(packed & 0xFFFF),
                               &local) ||
        !LocalFileTimeToFileTime(&local, &utc))
        return false;
    return SetFileTime(file, nullptr, nullptr, &utc) != FALSE;
}

win::File OpenForAppend(const std::string& path) {
    win::File f(CreateFileA(path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f) SetFilePointer(f.get(), 0, nullptr, FILE_END);
    return f;
}

// Writes up to n bytes; the count that went out.
DWORD WriteSome(HANDLE file, const char* data, size_t n) {
    DWORD written = 0;
    // A failed write counts as 0 bytes, which makes the callers stop.
    if (!WriteFile(file, data, static_cast<DWORD>(n), &written, nullptr)) return 0;
    return written;
}

} // namespace

// Takes the size from the directory entry without opening the file; a missing path gives 0, and a
// wildcard path gives the first match's size.
int64_t FileSizeByName(const std::string& path) {
    WIN32_FIND_DATAA fd;
    win::FindHandle find(FindFirstFileA(path.c_str(), &fd));
    if (!find) return 0;
    return (static_cast<int64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
}

// count 0 means read to the end. For example, with a 100-byte file and offset 40, count 30 reads
// 30 bytes and count 0 reads 60; an offset at or past the end, or a short read, gives an empty
// string.
std::string ReadFilePart(const std::string& path, uint32_t count, int64_t offset) {
    if (!win::FileExists(path)) return std::string();
    win::File f(CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return std::string();
    LARGE_INTEGER size;
    if (!GetFileSizeEx(f.get(), &size)) return std::string();
    if (offset < 0 || offset >= size.QuadPart) return std::string();
    int64_t n = size.QuadPart - offset;
    if (count != 0 && n > count) n = count;
    // One read into memory; a 32-bit process cannot hold more anyway.
    if (n <= 0 || n > 0x7FFFFFFF) return std::string();
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!SetFilePointerEx(f.get(), at, nullptr, FILE_BEGIN)) return std::string();
    std::string data(static_cast<size_t>(n), '\0');
    DWORD got = 0;
    if (!ReadFile(f.get(), &data[0], static_cast<DWORD>(n), &got, nullptr) || got != n)
        return std::string();
    return data;
}

// Appending keeps the existing content; otherwise CREATE_ALWAYS truncates or creates the file.
bool WriteFileText(const std::string& path, const std::string& data, int32_t fileDate, bool append,
                   FileProgressProc callback) {
    win::File f =
        append
            ? OpenForAppend(path)
            : win::File(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A file that could not be opened was not written, even with no data.
    if (!f) return false;
    const size_t length = data.size();
    size_t written = 0;
    // A callback or a large payload switches to chunked writing. The callback is called once
    // before and once after each chunk, and can set cancel to stop the loop, which leaves the
    // write incomplete and the result false.
    if (callback != nullptr || length > kChunkedWriteAbove) {
        const size_t chunk = WriteChunkSize(length);
        bool cancel = false;
        const int32_t maximum = static_cast<int32_t>(length);
        if (callback != nullptr) callback(0, 0, maximum, 0, 1, cancel);
        while (written < length && !cancel) {
            size_t n = length - written < chunk ? length - written : chunk;
            DWORD out = WriteSome(f.get(), data.data() + written, n);
            if (out == 0) break;
            written += out;
            if (callback != nullptr)
                callback(0, 0, maximum, static_cast<int32_t>(written), 1, cancel);
        }
    } else if (length > 0) {
        written = WriteSome(f.get(), data.data(), length);
    }
    // The date is set only after the whole payload has been written.
    const bool all = written == length;
    if (all && fileDate != 0) SetDate(f.get(), fileDate);
    return all;
}

bool AppendFileText(const std::string& path, const std::string& data, int32_t fileDate) {
    win::File f = OpenForAppend(path);
    if (!f) return false;
    // Empty data writes nothing and still counts as complete, so the file is only created or
    // touched and its date set.
    size_t written = data.empty() ? 0 : WriteSome(f.get(), data.data(), data.size());
    const bool all = written == data.size();
    if (all && fileDate != 0) SetDate(f.get(), fileDate);
    return all;
}

// Returns the bytes available to the caller, or -1 on failure. GetDiskFreeSpaceExA is looked up
// once and tried on the query path, then on the drive root; the old call is used only when it is
// absent.
double DiskFree(const std::string& path) {
    using FreeSpaceExFn = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    static const FreeSpaceExFn freeSpaceEx =
        win::LoadProc<FreeSpaceExFn>("kernel32.dll", "GetDiskFreeSpaceExA");
    const std::string p = ReplaceChar(path, '/', '\\');
    const std::string query = DiskFreeQueryPath(p, freeSpaceEx != nullptr);
    const char* queryArg = query.empty() ? nullptr : query.c_str();
    const std::string root = DriveRootOf(p);
    const char* rootArg = root.empty() ? nullptr : root.c_str();
    if (freeSpaceEx != nullptr) {
        ULARGE_INTEGER available, total, free;
        if (freeSpaceEx(queryArg, &available, &total, &free) ||
            freeSpaceEx(rootArg, &available, &total, &free))
            return static_cast<double>(available.QuadPart);
        return -1;
    }
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (!GetDiskFreeSpaceA(rootArg, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return -1;
    // The product is formed in double because it can pass 32 bits: 8 sectors of 512 bytes times
    // 2,000,000 free clusters is 8,192,000,000.
    return static_cast<double>(sectorsPerCluster) * bytesPerSector * freeClusters;
}

// At each level a direct hit in the folder is checked before any subfolder is searched; an empty
// file name finds nothing.
std::string FindFileInTree(const std::string& folder, const std::string& fileName) {
    if (fileName.empty()) return std::string();
    const std::string base = PathSlash(folder, true);
    if (win::FileExists(base + fileName)) return base + fileName;
    WIN32_FIND_DATAA fd;
    win::FindHandle find(FindFirstFileA((base + "*").c_str(), &fd));
    if (!find) return std::string();
    do {
        std::string hit;
        // Links are not followed: they can loop back into the tree.
        if (IsSubfolder(fd) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            hit = FindFileInTree(base + fd.cFileName, fileName);
        PumpMessages(0);
        if (!hit.empty()) return hit;
    } while (FindNextFileA(find.get(), &fd));
    return std::string();
}

// Searches drives C to Z whose GetDriveTypeA value equals driveType, in letter order; a negative
// type finds nothing.
std::string FindFileOnDrives(const std::string& fileName, int driveType) {
    if (driveType < 0) return std::string();
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const std::string root = std::string(1, letter) + ":\\";
        if (static_cast<int>(GetDriveTypeA(root.c_str())) != driveType) continue;
        std::string hit = FindFileInTree(root, fileName);
        if (!hit.empty()) return hit;
    }
    return std::string();
}

std::string FindDirInTree(const std::string& folder, const std::string& dirName) {
    if (dirName.empty()) return std::string();
    const std::string base = PathSlash(folder, true);
    WIN32_FIND_DATAA fd;
    win::FindHandle find(FindFirstFileA((base + "*").c_str(), &fd));
    if (!find) return std::string();
    do {
        std::string hit;
        if (IsSubfolder(fd)) {
            const std::string sub = base + fd.cFileName;
            // A linked folder can still be a hit by name; it is only not descended into.
            if (EndsWith("\\" + dirName, sub, true))
                hit = sub;
            else if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                hit = FindDirInTree(sub, dirName);
        }
        PumpMessages(0);
        if (!hit.empty()) return hit;
    } while (FindNextFileA(find.get(), &fd));
    return std::string();
}

std::string FindDirOnDrives(const std::string& dirName, int driveType) {
    // A full path with a drive letter is not searched for: it is returned only when it is an
    // existing folder on a drive of the asked type.
    if (dirName.size() >= 3 && dirName.compare(1, 2, ":\\") == 0) {
        const std::string root = DriveRootOf(dirName);
        if (static_cast<int>(GetDriveTypeA(root.c_str())) == driveType && win::IsFolder(dirName))
            return dirName;
        return std::string();
    }
    if (driveType < 0) return std::string();
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const std::string root = std::string(1, letter) + ":\\";
        if (static_cast<int>(GetDriveTypeA(root.c_str())) != driveType) continue;
        std::string hit = FindDirInTree(root, dirName);
        if (!hit.empty()) return hit;
    }
    return std::string();
}

bool DeleteFiles(const std::string& mask, bool clearAttributes) {
    const size_t cut = mask.find_last_of("\\/:");
    // The part of the mask up to its last separator is kept so found names become full paths; a
    // mask with no separator works in the current folder.
    const std::string folder = cut == std::string::npos ? std::string() : mask.substr(0, cut + 1);
    WIN32_FIND_DATAA fd;
    win::FindHandle find(FindFirstFileA(mask.c_str(), &fd));
    if (!find) return false;
    bool found = false;
    do {
        // Folders are skipped; the result is true when at least one file matched, whether or not
        // its deletion succeeded.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        found = true;
        const std::string file = folder + fd.cFileName;
        if (clearAttributes) SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(file.c_str());
    } while (FindNextFileA(find.get(), &fd));
    return found;
}

// Returns true only when the folder existed before and is gone afterwards; a missing folder gives
// false.
bool DeleteTree(const std::string& folder, bool clearAttributes, FileProgressProc callback) {
    if (folder.empty()) return false;
    const std::string dir = PathSlash(folder, false);
    const DWORD attributes = GetFileAttributesA(dir.c_str());
    const bool existed =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    // A linked folder goes as a link, at the root as below it: what it points
    // to is not ours, and an elevated run must not empty it.
    if (existed && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveDirectoryA(dir.c_str());
        return !win::IsFolder(dir);
    }
    const std::string base = dir + "\\";
    // Files are removed first, so each subfolder is empty of files before it is walked.
    DeleteFiles(base + "*.*", clearAttributes);
    bool cancel = false;
    {
        WIN32_FIND_DATAA fd;
        win::FindHandle find(FindFirstFileA((base + "*").c_str(), &fd));
        if (find) {
            do {
                if (!IsSubfolder(fd)) continue;
                const std::string sub = base + fd.cFileName;
                // A linked folder goes as a link; what it points to is not ours.
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    DeleteTree(sub, clearAttributes, nullptr);
                // The callback is called once for each top-level subfolder, and can set cancel to
                // stop the walk; recursive calls pass no callback.
                if (callback != nullptr) callback(1, 0, 0, 0, 0, cancel);
                if (clearAttributes) SetFileAttributesA(sub.c_str(), FILE_ATTRIBUTE_NORMAL);
                RemoveDirectoryA(sub.c_str());
            } while (!cancel && FindNextFileA(find.get(), &fd));
        }
    }
    if (clearAttributes) SetFileAttributesA(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(dir.c_str());
    return existed && !win::IsFolder(dir);
}

std::string WriteSelfDeleteBatch(const std::string& exe, bool removeFolder, bool shortNames) {
    std::string batchFolder = CreateOwnedFolder(TempDir(true) + kSelfDeleteFolderName);
    if (batchFolder.empty()) return std::string();
    const std::string batch = batchFolder + "\\" + kSelfDeleteBatchName;
    std::string exePath = exe;
    const size_t cut = exe.find_last_of("\\/");
    std::string folder =
        cut == std::string::npos ? std::string() : PathSlash(exe.substr(0, cut + 1), false);
    std::string batchPath = batch;
    std::string q = "\"";
    // A placeholder batch is written first because short names can only be taken for paths that
    // exist; it is deleted right after.
    if (shortNames && WriteFileText(batch, "ABC\r\n", 0, false, nullptr)) {
        auto shortOf = [](const std::string& longPath) {
            DWORD n = GetShortPathNameA(longPath.c_str(), nullptr, 0);
            if (n == 0) return std::string();
            std::string s(n, '\0');
            DWORD got = GetShortPathNameA(longPath.c_str(), &s[0], n);
            // The first call returns the size including the terminator, so a result below n means
            // success; for example, n 12 and got 11 keeps 11 characters.
            return got > 0 && got < n ? s.substr(0, got) : std::string();
        };
        const std::string shortBatch = shortOf(batch);
        const std::string shortExe = shortOf(exePath);
        const std::string shortFolder = shortOf(folder);
        const std::string shortBatchFolder = shortOf(batchFolder);
        DeleteFileA(batch.c_str());
        // Unquoted paths must be whole and blank-free, or DEL would take
        // them for several names.
        auto usable = [](const std::string& s) {
            return !s.empty() && s.find_first_of(" \t&^|<>()") == std::string::npos;
        };
        if (usable(shortBatch) && usable(shortExe) && usable(shortFolder) &&
            usable(shortBatchFolder)) {
            batchPath = shortBatch;
            exePath = shortExe;
            folder = shortFolder;
            batchFolder = shortBatchFolder;
            // The quote is dropped only when all four short forms are usable; otherwise the long
            // paths are kept and quoted.
            q.clear();
        }
    }
    const std::string script =
        SelfDeleteScript(exePath, folder, batchPath, q, removeFolder, batchFolder);
    // Returns the batch path, or an empty string when its folder or file could not be written.
    if (!WriteFileText(batch, script, 0, false, nullptr)) return std::string();
    return batch;
}

void DeleteMySelf(bool removeFolder, bool shortNames) {
    const std::string batch = WriteSelfDeleteBatch(ExePath(false), removeFolder, shortNames);
    if (batch.empty()) return;
    // The started batch inherits this current folder instead of starting inside the program's
    // folder, which it may remove.
    SetCurrentDirectoryA(TempDir(false).c_str());
    WinExec(("\"" + batch + "\"").c_str(), SW_HIDE);
}

bool EjectCD(const std::string& path) {
    if (path.empty()) return false;
    // Only the first character of the path is used, uppercased, as the drive letter; only CD
    // drives are opened.
    const char letter = UpperChar(path[0]);
    if (letter < 'A' || letter > 'Z') return false;
    const std::string root = std::string(1, letter) + ":\\";
    if (GetDriveTypeA(root.c_str()) != DRIVE_CDROM) return false;
    const std::string device = std::string("\\\\.\\") + letter + ":";
    win::File f(CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr));
    auto handleText = [&] {
        return std::to_string(static_cast<long long>(reinterpret_cast<INT_PTR>(f.get())));
    };
    utilout::Line("EjectCD-2: " + device + " " + handleText());
    // If the read-write open fails, the device is opened again read-only before giving up.
    if (!f)
        f.reset(CreateFileA(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr));
    utilout::Line("EjectCD-3: " + device + " " + handleText());
    if (!f) return false;
    DWORD returned = 0;
    const DWORD kEjectMedia = 0x2D4808; // IOCTL_STORAGE_EJECT_MEDIA
    return DeviceIoControl(f.get(), kEjectMedia, nullptr, 0, nullptr, 0, &returned, nullptr) !=
           FALSE;
}
