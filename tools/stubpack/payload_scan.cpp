/*
 * Turns a payload folder into the list of files to pack. A Scanner walks the folder depth first,
 * each folder's children in sorted order, applies the dot-file and exclude filters to the relative
 * path, follows symlinks under escape and loop checks, and appends one PayloadFile per regular
 * file with its backslash stored name, size and DOS time. ScanPayload then sorts the list by
 * stored name and runs FindNameClash over it, so two names Windows would merge fail the scan. Any
 * error stops the whole scan with a message naming the path.
 */
#include "tools/stubpack/payload_scan.h"

#include "core/package/entry.h"
#include "tools/stubpack/files.h"
#include "tools/stubpack/glob.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace stubpack {

namespace {

std::string Upper(std::string s) {
    // ASCII-only upper-casing, used as the case-insensitive key; other bytes stay as they are.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

// True when path lies in root or below it (both canonical).
bool IsInside(const fs::path& path, const fs::path& root) {
    // Compares path components, not characters, so /a/bc is not inside /a/b while /a/b itself and
    // /a/b/c are.
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == path.end() || *p != *r) return false;
    return true;
}

class Scanner {
  public:
    Scanner(const ScanOptions& options, std::vector<package::PayloadFile>& files,
            std::string& error)
        : options_(options), files_(files), error_(error) {}

    bool Run(const fs::path& root) {
        std::error_code ec;
        root_ = fs::canonical(root, ec);
        if (ec)
            return Fail("cannot read the payload folder " + root.string() + ": " + ec.message());
        // The canonical root starts the chain of open folders, so a link pointing back to it
        // counts as a loop.
        active_.push_back(root_);
        return Folder(root, "");
    }

  private:
    bool Fail(const std::string& message) {
        error_ = message;
        return false;
    }

    bool Folder(const fs::path& dir, const std::string& relPrefix) {
        std::error_code ec;
        std::vector<fs::path> children;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            children.push_back(it->path());
        if (ec) return Fail("cannot read the folder " + dir.string() + ": " + ec.message());
        // Directory order is unspecified, so children are sorted by path for a stable reading
        // order.
        std::sort(children.begin(), children.end());
        for (const fs::path& p : children) {
            std::string name = p.filename().string();
            // The dot-file filter comes before the exclude patterns, which see the path relative
            // to the root with / between folders, such as docs/readme.txt.
            if (!options_.dotFiles && name[0] == '.') continue;
            std::string rel = relPrefix + name;
            if (IsExcluded(options_.excludes, rel)) continue;
            fs::file_status own = fs::symlink_status(p, ec);
            if (ec) return Fail("cannot read " + p.string() + ": " + ec.message());
            fs::file_status st = own;
            // symlink_status tells whether the entry is a link; status follows it to its target,
            // and a dangling link fails the scan instead of being skipped.
            if (fs::is_symlink(own)) {
                st = fs::status(p, ec);
                if (ec || !fs::exists(st))
                    return Fail("symlink " + p.string() + " points to nothing" +
                                (ec ? ": " + ec.message() : ""));
            }
            if (fs::is_directory(st)) {
                if (!Subfolder(p, rel, fs::is_symlink(own))) return false;
            } else if (fs::is_regular_file(st)) {
                if (!File(p, rel)) return false;
            } else {
                return Fail("payload entry " + p.string() +
                            " is neither a file nor a folder (device, pipe or socket)");
            }
        }
        return true;
    }

    bool Subfolder(const fs::path& p, const std::string& rel, bool isLink) {
        std::error_code ec;
        fs::path real = fs::canonical(p, ec);
        if (ec) return Fail("cannot read the folder " + p.string() + ": " + ec.message());
        // Only links are checked for leaving the root; a real subfolder lies inside by
        // construction.
        if (isLink && !IsInside(real, root_))
            return Fail("symlink " + p.string() + " leads out of the payload folder (to " +
                        real.string() + ")");
        // active_ holds just the chain from the root to this folder, so a link back to an ancestor
        // fails while a folder reached by links in two different branches is read each time.
        if (std::find(active_.begin(), active_.end(), real) != active_.end())
            return Fail("symlink " + p.string() + " loops back to " + real.string());
        active_.push_back(real);
        bool ok = Folder(p, rel + "/");
        // Popped on failure as on success, so the chain stays that of the caller.
        active_.pop_back();
        return ok;
    }

    bool File(const fs::path& p, const std::string& rel) {
        std::string stored = rel;
        // Stored names use backslashes: docs/readme.txt is stored as docs\readme.txt.
        std::replace(stored.begin(), stored.end(), '/', '\\');
        bool ascii = std::all_of(stored.begin(), stored.end(),
                                 [](char c) { return (unsigned char)c < 0x80; });
        if (!ascii || !package::IsSafeEntryName(stored))
            return Fail("payload file name '" + rel +
                        "' cannot be stored (use ASCII without control characters and "
                        "<>:\"|?*, no trailing dot or blank, no device name)");
        std::error_code ec;
        package::PayloadFile f;
        f.storedName = stored;
        f.sourcePath = p.string();
        f.size = fs::file_size(p, ec);
        if (ec) return Fail("cannot read " + p.string() + ": " + ec.message());
        f.dosTime = DosTimeOfFile(f.sourcePath);
        files_.push_back(f);
        return true;
    }

    const ScanOptions& options_;
    std::vector<package::PayloadFile>& files_;
    std::string& error_;
    fs::path root_;
    std::vector<fs::path> active_; // the real folders being read, outermost first
};

std::string Shown(const std::string& stored) {
    std::string s = stored;
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

} // namespace

bool FindNameClash(const std::vector<std::string>& storedNames, std::string& first,
                   std::string& second, bool& fileAgainstFolder) {
    struct Seen {
        std::string name;
        bool folder;
    };
    std::map<std::string, Seen> seen; // by upper-case name
    for (const std::string& name : storedNames) {
        // Each prefix ending at a backslash is checked as a folder and the whole name as a file;
        // the ++at step moves past the backslash just found.
        for (size_t at = 0;; ++at) {
            at = name.find('\\', at);
            bool folder = at != std::string::npos;
            std::string path = folder ? name.substr(0, at) : name;
            auto ins = seen.insert({Upper(path), Seen{path, folder}});
            const Seen& old = ins.first->second;
            // A clash is a known key with another spelling, or a file on either side; one folder
            // spelled alike is just a shared parent. A\x.txt then a\y.txt clash on case at A and
            // a; docs then docs\a set the file docs against the folder docs, so fileAgainstFolder
            // is true; two identical file names clash as a case clash.
            if (!ins.second && (old.name != path || !old.folder || !folder)) {
                first = old.name;
                second = path;
                fileAgainstFolder = old.folder != folder;
                return true;
            }
            if (!folder) break;
        }
    }
    return false;
}

bool ScanPayload(const std::string& dir, const ScanOptions& options,
                 std::vector<package::PayloadFile>& files, std::string& error) {
    // Emptied first, so after a failure the list holds only what was read before the error.
    files.clear();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = "payload folder " + dir + " does not exist or is not a folder";
        return false;
    }
    Scanner scanner(options, files, error);
    if (!scanner.Run(dir)) return false;
    // Byte order on the stored name, so upper-case letters sort before lower-case ones;
    // FindNameClash sees the names in this order.
    std::sort(files.begin(), files.end(),
              [](const package::PayloadFile& a, const package::PayloadFile& b) {
                  return a.storedName < b.storedName;
              });
    std::vector<std::string> names;
    for (const package::PayloadFile& f : files)
        names.push_back(f.storedName);
    std::string a, b;
    bool kinds;
    if (FindNameClash(names, a, b, kinds)) {
        error = "payload paths " + Shown(a) + " and " + Shown(b) +
                (kinds ? " are a file and a folder of one name on Windows"
                       : " differ only in case, which Windows cannot hold apart");
        return false;
    }
    return true;
}

} // namespace stubpack
