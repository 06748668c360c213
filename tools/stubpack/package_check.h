#pragma once
// The full integrity check of a package, as an archiver's test command does
// it: every part, every block and length, every entry inflated (nothing is
// written), the check value where the format has one, the counts and space
// values against the entries, and an Authenticode signature when there is one.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace stubpack {

struct CheckOptions {
    std::string ca;       // the signatures must chain to these certificates
    unsigned threads = 0; // entries inflated in parallel; 0 = all cores
    // Called for each entry in order once it is checked (for --verbose).
    std::function<void(const std::string& part, const std::string& name, uint64_t size)> entry;
};

struct CheckReport {
    std::vector<std::string> problems; // each names the part and entry
    int parts = 0;
    size_t entries = 0, files = 0;
    uint64_t contentBytes = 0;
    int signedFiles = 0;
    bool chainChecked = false; // signatures verified against a CA
    bool Ok() const { return problems.empty(); }
};

// Checks the package at path (a package, a first-disk stub or a .001 part).
CheckReport CheckPackage(const std::string& path, const CheckOptions& options);

// The Authenticode signature range of a PE image (file offset and size from
// the security directory); false when the image has none.
bool SignatureRange(const std::string& path, uint64_t& offset, uint64_t& size);

} // namespace stubpack
