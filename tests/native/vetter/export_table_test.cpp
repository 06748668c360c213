// The shipped 32-bit plug-in read as a file: export names, machine, imports.
#include "tests/native/dist/pe_file.h"
#include "tests/native/vetter/vetter_export_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The path is taken from STUB_SOURCE, or from the current folder when that variable is unset.
std::string ShippedDll() {
    const char* source = std::getenv("STUB_SOURCE");
    return std::string(source ? source : ".") + "/dist/Vetter.dll";
}

// The DLL's export names must equal the table exactly, with none extra and none missing. The count
// of 104 checks the table itself.
TEST(VetterShippedDll, ExportsExactlyTheTable) {
    PeFile dll(ShippedDll());
    if (dll.empty()) GTEST_SKIP() << "no 32-bit build in dist/ (make win32)";
    EXPECT_EQ(dll.machine(), 0x14c); // i386
    std::set<std::string> expected(std::begin(kVetterExportNames), std::end(kVetterExportNames));
    ASSERT_EQ(expected.size(), 104u);
    EXPECT_EQ(dll.ExportNames(), expected);
}

// Each import module name is lowercased and checked. No MinGW runtime library may be imported,
// hwprobe.dll must import exactly the two system-info names, and msi.dll must import only the two
// ordinals, which appear as "#204" and "#67". Both modules must be present.
TEST(VetterShippedDll, ImportsHwProbeAndInstallerByOrdinalAndNoMinGWRuntime) {
    PeFile dll(ShippedDll());
    if (dll.empty()) GTEST_SKIP() << "no 32-bit build in dist/ (make win32)";
    bool hwprobe = false, msi = false;
    for (const auto& [name, items] : dll.Imports()) {
        std::string lower = name;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(lower.find("libgcc"), std::string::npos) << name;
        EXPECT_EQ(lower.find("libstdc++"), std::string::npos) << name;
        EXPECT_EQ(lower.find("libwinpthread"), std::string::npos) << name;
        if (lower == "hwprobe.dll") {
            hwprobe = true;
            EXPECT_EQ(std::set<std::string>(items.begin(), items.end()),
                      (std::set<std::string>{"WMISystemInfo", "SMBIOSSystemInfo"}));
        }
        if (lower == "msi.dll") {
            msi = true;
            EXPECT_EQ(std::set<std::string>(items.begin(), items.end()),
                      (std::set<std::string>{"#204", "#67"}));
        }
    }
    EXPECT_TRUE(hwprobe);
    EXPECT_TRUE(msi);
}

} // namespace
