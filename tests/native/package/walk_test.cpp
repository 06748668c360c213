/*
 * Checks how WalkPackage steps through a set of part files held in memory: the visitor hears each
 * part, each numbered block and each part end, while MemoryParts records which later parts were
 * asked for and can refuse one. Recorder turns every callback into one text line, so a whole walk
 * compares as a single list, and it decodes each non-header block to learn the entry's name. The
 * cases cover a normal three-part set, a block running past a part's end, missing or refused
 * parts, a failed check value and the limit on part numbers.
 */
#include "core/package/walk.h"

#include "core/package/trailer.h"
#include "tests/native/package/package_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace package;
using fixtures::PartFile;
using fixtures::StoredEntry;

namespace {

// The two header blocks the first part carries, a language block and a parameter block, each
// behind its length.
const std::string kHeaders = fixtures::Block("\x02\x01"
                                             "English\x01s0=T\x01\x02") +
                             fixtures::Block("|u|d|a|t|0|");

// What the walk showed, one line per call.
struct Recorder : PackageVisitor, EntrySink {
    std::vector<std::string> events;
    // Set by Begin while DecodeEntry reads a block, then copied into that block's line.
    std::string name;
    bool Part(const PartInfo& p, ByteSource&) override {
        events.push_back("part " + std::to_string(p.number) + (p.checkPassed ? "" : " FAILS"));
        return true;
    }
    bool Block(const PartInfo&, ByteSource& src, const BlockInfo& b) override {
        std::string line = "block " + std::to_string(b.counter);
        if (b.isHeader) {
            line += " header";
        } else {
            std::string error;
            DecodeEntry(src, b.block, *this, error);
            line += " " + name;
        }
        events.push_back(line);
        return true;
    }
    bool BlockPastEnd(const PartInfo& p, const StoredBlock&) override {
        events.push_back("past end " + std::to_string(p.number));
        return true;
    }
    bool PartDone(const PartInfo& p, ByteSource&) override {
        events.push_back("done " + std::to_string(p.number));
        return true;
    }
    bool Begin(const EntryHeader& h) override {
        name = h.name;
        return true;
    }
    bool Content(const char*, size_t) override { return true; }
};

using Events = std::vector<std::string>;

// A set of three parts: headers and entry a in .001, b and c in .002, d in .003.
fixtures::MemoryParts ThreeParts() {
    // Only the first part carries the stub image and the headers; later parts start straight with
    // entries, and only the last says no more parts follow.
    fixtures::MemoryParts parts;
    parts.files["set.exe.001"] =
        PartFile(fixtures::StubImage(), kHeaders + StoredEntry("a", "1"), true);
    parts.files["set.exe.002"] = PartFile("", StoredEntry("b", "2") + StoredEntry("c", "3"), true);
    parts.files["set.exe.003"] = PartFile("", StoredEntry("d", "4"), false);
    return parts;
}

TEST(Walk, CounterRunsOnAcrossPartsAndOnlyTheFirstHeadersAreSkipped) {
    fixtures::MemoryParts parts = ThreeParts();
    Recorder r;
    std::string error;
    EXPECT_EQ(WalkPackage("set.exe.001", parts, r, error), WalkResult::Done) << error;
    EXPECT_EQ(r.events,
              (Events{"part 1", "block 1 header", "block 2 header", "block 3 a", "done 1", "part 2",
                      "block 4 b", "block 5 c", "done 2", "part 3", "block 6 d", "done 3"}));
    // NextPart is asked only before parts 2 and 3, never for the part the walk was started on.
    EXPECT_EQ(parts.asked, (std::vector<int>{2, 3}));
}

TEST(Walk, BlockPastThePartEndEndsThatPartOnly) {
    fixtures::MemoryParts parts = ThreeParts();
    std::string tail;
    // A stored entry whose negated length claims 100000 bytes, far more than remain before the
    // trailer.
    AppendLE32(tail, uint32_t(-100000));
    tail += "|x|0|";
    parts.files["set.exe.002"] = PartFile("", StoredEntry("b", "2") + tail, true);
    Recorder r;
    std::string error;
    EXPECT_EQ(WalkPackage("set.exe.001", parts, r, error), WalkResult::Done) << error;
    // The block past the end takes no counter number, so d is block 5 here, and the walk still
    // goes on to part 3.
    EXPECT_EQ(r.events,
              (Events{"part 1", "block 1 header", "block 2 header", "block 3 a", "done 1", "part 2",
                      "block 4 b", "past end 2", "done 2", "part 3", "block 5 d", "done 3"}));
}

TEST(Walk, MissingOrRefusedPartEndsTheWalkAndIsNamed) {
    struct Case {
        const char* what;
        const char* drop; // part file taken away
        int refuse;       // NextPart(refuse) says no
        const char* error;
        Events events;
    } cases[] = {
        {"package missing", "set.exe.001", 0, "set.exe.001", {}},
        {"part not there",
         "set.exe.003",
         0,
         "set.exe.003",
         {"part 1", "block 1 header", "block 2 header", "block 3 a", "done 1", "part 2",
          "block 4 b", "block 5 c", "done 2"}},
        {"disk refused",
         "",
         2,
         "set.exe.002",
         {"part 1", "block 1 header", "block 2 header", "block 3 a", "done 1"}},
    };
    // Each case starts from a fresh set; erasing the empty name removes nothing, so the refused
    // case keeps every file.
    for (const Case& c : cases) {
        fixtures::MemoryParts parts = ThreeParts();
        parts.files.erase(c.drop);
        parts.refuse = c.refuse;
        Recorder r;
        std::string error;
        EXPECT_EQ(WalkPackage("set.exe.001", parts, r, error), WalkResult::Missing) << c.what;
        // The error names the part that could not be had, whether its file is missing or NextPart
        // refused it before any event of that part.
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(r.events, c.events) << c.what;
    }
}

TEST(Walk, FailedCheckValueOfALaterPartReadsNothingOfIt) {
    fixtures::MemoryParts parts = ThreeParts();
    std::string& second = parts.files["set.exe.002"];
    // PartFile writes the unchecked value into this field; overwriting one byte makes the check
    // fail, and the walk reports that part and stops before its blocks.
    second[second.size() - kTrailerSize + field::kCheckValue] = 5;
    Recorder r;
    std::string error;
    EXPECT_EQ(WalkPackage("set.exe.001", parts, r, error), WalkResult::CheckFailed);
    EXPECT_EQ(error, "set.exe.002");
    EXPECT_EQ(r.events, (Events{"part 1", "block 1 header", "block 2 header", "block 3 a", "done 1",
                                "part 2 FAILS"}));
}

TEST(Walk, NoPartIsAskedForAfterTheLastPartNumber) {
    // Every part says more follow: the walk ends at part 999 without asking for 1000.
    fixtures::MemoryParts parts;
    std::string empty;
    AppendLE32(empty, 0);
    // Parts 1 to 1000 all exist and say more follow, each holding one block of zero length.
    for (int n = 1; n <= kMaxParts + 1; ++n)
        parts.files[NthPartName("set.exe", n)] = PartFile("", empty, true);
    Recorder r;
    std::string error;
    EXPECT_EQ(WalkPackage("set.exe.001", parts, r, error), WalkResult::TooManyParts);
    // Parts 2 to 999 are asked for, 998 calls, so part 1000 is never requested while part 999 is
    // still walked to its end.
    ASSERT_EQ(parts.asked.size(), size_t(kMaxParts - 1));
    EXPECT_EQ(parts.asked.back(), kMaxParts);
    EXPECT_NE(error.find("999"), std::string::npos) << error;
    EXPECT_EQ(r.events.back(), "done 999");
}

TEST(Walk, PartNames) {
    // A three-digit part suffix is dropped and a name without one is kept; part numbers are padded
    // to three digits.
    EXPECT_EQ(PartBaseName("dir/Set.exe.001"), "dir/Set.exe");
    EXPECT_EQ(PartBaseName("Set.exe"), "Set.exe");
    EXPECT_EQ(NthPartName("Set.exe", 2), "Set.exe.002");
    EXPECT_EQ(NthPartName("Set.exe", 999), "Set.exe.999");
}

} // namespace
