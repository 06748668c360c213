// The shipped files as an attacker meets them: what the stub imports by name
// before its first line runs, and the build's defences against memory bugs.
#include "tests/native/dist/pe_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>

namespace {

std::string Shipped(const char* name) {
    const char* source = std::getenv("STUB_SOURCE");
    return std::string(source ? source : ".") + "/dist/" + name;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Windows loads these only from the system folder (the known DLLs), and
// comctl32 comes through the manifest's side-by-side binding. Any other name
// imported by the stub is looked for beside it first: in a Downloads folder.
const std::set<std::string> kSystemOnly = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll",  "kernel32.dll",
    "msvcrt.dll",   "ole32.dll",    "oleaut32.dll", "psapi.dll",  "shell32.dll",
    "shlwapi.dll",  "user32.dll",   "ws2_32.dll",   "rpcrt4.dll", "imm32.dll"};

TEST(ShippedHardening, TheStubImportsOnlyDllsWindowsTakesFromTheSystemFolder) {
    PeFile stub(Shipped("stub.exe"));
    if (stub.empty()) GTEST_SKIP() << "dist/stub.exe has not been built";
    const auto imports = stub.Imports();
    ASSERT_FALSE(imports.empty());
    for (const auto& [name, items] : imports)
        EXPECT_TRUE(kSystemOnly.count(Lower(name))) << name << " can be planted beside the stub";
}

TEST(ShippedHardening, AddressRandomisationNoExecuteDataAndAStackGuard) {
    for (const char* name : {"stub.exe", "Vetter.dll"}) {
        SCOPED_TRACE(name);
        PeFile file(Shipped(name));
        if (file.empty()) GTEST_SKIP() << "dist/ has not been built";
        const uint16_t flags = file.DllCharacteristics();
        EXPECT_TRUE(flags & 0x0040) << "DYNAMIC_BASE";
        EXPECT_TRUE(flags & 0x0100) << "NX_COMPAT";
        // The stack protector's failure handler is linked in only when
        // functions were built with the guard.
        EXPECT_TRUE(file.Contains("stack smashing detected")) << "no stack protector";
        for (const auto& [dll, items] : file.Imports())
            EXPECT_EQ(Lower(dll).find("libssp"), std::string::npos) << "runtime not static";
    }
}

} // namespace
