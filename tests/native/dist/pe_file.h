/*
 * Loads a whole PE file into a string and decodes header fields with little-endian, bounds-checked
 * reads. Offset translates an RVA to a file offset through the section table. Text, ExportNames
 * and Imports build on it, reading 0 as "not present". An unreadable path gives an empty object
 * whose reads all return 0.
 */
#pragma once
// A shipped PE file read as bytes: header fields, export names and imports.
// Every read is bounds-checked; a field outside the file reads as 0.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

class PeFile {
  public:
    explicit PeFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool empty() const { return bytes_.empty(); }
    // Returns 0 when the bytes would pass the end of the file; a zero result then stops the walks
    // below.
    uint32_t U32(size_t at) const { return at + 4 <= bytes_.size() ? Read(at, 4) : 0; }
    uint16_t U16(size_t at) const { return at + 2 <= bytes_.size() ? uint16_t(Read(at, 2)) : 0; }
    // The PE header's file offset is stored at 0x3c; every other field is read relative to it.
    size_t pe() const { return U32(0x3c); }
    uint16_t machine() const { return U16(pe() + 4); }
    // File offset of an RVA, or 0.
    size_t Offset(uint32_t rva) const {
        size_t optSize = U16(pe() + 20);
        size_t sections = pe() + 24 + optSize;
        for (unsigned i = 0; i < U16(pe() + 6); ++i) {
            size_t s = sections + 40 * i;
            uint32_t va = U32(s + 12), size = U32(s + 16), raw = U32(s + 20);
            if (rva >= va && rva < va + size) return raw + (rva - va);
        }
        return 0;
    }
    std::string Text(uint32_t rva) const {
        size_t at = Offset(rva);
        std::string s;
        // Reads up to a NUL or the end of the file; offset 0 gives an empty string.
        while (at && at < bytes_.size() && bytes_[at])
            s += bytes_[at++];
        return s;
    }
    // Directory entries are 8 bytes each, starting 96 bytes into the optional header. Index 0 is
    // used for exports and 1 for imports.
    uint32_t Directory(int index) const { return U32(pe() + 24 + 96 + 8 * index); }
    uint16_t DllCharacteristics() const { return U16(pe() + 24 + 70); }
    bool Contains(const std::string& text) const { return bytes_.find(text) != std::string::npos; }
    size_t size() const { return bytes_.size(); }
    // The COFF symbol table's place and count are zero in a stripped file.
    bool HasSymbolTable() const { return U32(pe() + 12) != 0 || U32(pe() + 16) != 0; }
    // Section names as stored: MinGW writes long ones (".debug_info") as "/offset".
    std::vector<std::string> SectionNames() const {
        std::vector<std::string> names;
        const size_t table = pe() + 24 + U16(pe() + 20);
        // The bounds check keeps only the section names that fit inside a truncated file.
        for (unsigned i = 0; i < U16(pe() + 6) && table + 40 * (i + 1) <= bytes_.size(); ++i) {
            // An 8-byte name without a NUL is kept whole.
            const std::string name = bytes_.substr(table + 40 * i, 8);
            names.push_back(name.substr(0, name.find('\0')));
        }
        return names;
    }

    std::set<std::string> ExportNames() const {
        std::set<std::string> names;
        size_t dir = Offset(Directory(0));
        if (!dir) return names;
        // Reads the name count at +24 and the RVA of the name-pointer table at +32; each 4-byte
        // entry is a name's RVA.
        uint32_t count = U32(dir + 24), table = U32(dir + 32);
        for (uint32_t i = 0; i < count; ++i)
            names.insert(Text(U32(Offset(table) + 4 * i)));
        return names;
    }
    // DLL name -> imported names ("#n" for an ordinal).
    std::vector<std::pair<std::string, std::vector<std::string>>> Imports() const {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        size_t d = Offset(Directory(1));
        // Walks 20-byte descriptors until one has a zero name RVA at +12. Thunks come from +0, or
        // from +16 when +0 is zero.
        for (; d && U32(d + 12); d += 20) {
            std::vector<std::string> items;
            uint32_t thunks = U32(d) ? U32(d) : U32(d + 16);
            for (size_t t = Offset(thunks); t && U32(t); t += 4) {
                uint32_t v = U32(t);
                // A set top bit marks an ordinal kept in the low 16 bits. Otherwise the name
                // starts 2 bytes past the RVA, after the hint.
                items.push_back(v & 0x80000000u ? "#" + std::to_string(v & 0xffff) : Text(v + 2));
            }
            out.emplace_back(Text(U32(d + 12)), items);
        }
        return out;
    }

  private:
    // Assembles bytes little-endian, so bytes 01 02 read as 0x0201.
    uint32_t Read(size_t at, int n) const {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | uint8_t(bytes_[at + i]);
        return v;
    }
    std::string bytes_;
};
