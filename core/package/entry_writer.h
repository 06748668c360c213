#pragma once
// The payload entries of a package: how files are cut into entries and how
// the entries are written, each compressed in parallel or stored.
#include "core/package/out_file.h"
#include "core/package/writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace package {

// One entry to write: a piece of one payload file.
struct EntryPlan {
    size_t file = 0;
    std::string header;
    uint64_t offset = 0, length = 0; // content range in the source file
    uint64_t TextLength() const { return header.size() + 1 + length; }
};

// The entries for these files, each holding at most maxContent bytes of one file.
std::vector<EntryPlan> PlanEntries(const std::vector<PayloadFile>& files, uint64_t maxContent);

// Where an entry went in the output and how it is stored.
struct WrittenEntry {
    uint64_t offset = 0, storedLength = 0;
    bool compressed = false;
};

// Writes every planned entry to out at its position, compressing on the
// threads the options allow; written[i] tells where entry i went.
bool WriteEntries(const BuildOptions& opt, const std::vector<EntryPlan>& plan, OutFile& out,
                  std::vector<WrittenEntry>& written, std::string& error);

// result's entries and payload size; parts[i] is the output file of entry i.
void FillResult(const std::vector<EntryPlan>& plan, const std::vector<WrittenEntry>& w,
                const std::vector<int>& parts, const BuildOptions& opt, BuildResult& result);

} // namespace package
