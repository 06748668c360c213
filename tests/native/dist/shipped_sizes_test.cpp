// The shipped files stay small: every web-download stub, setup and agent copy
// carries the stub, and a web stub is what a user downloads first. The limits
// are today's budget, lowered as the units shrink; bench/size_table.py shows
// from a linker map (build/win32/maps) what each kilobyte goes to.
#include "tests/native/dist/pe_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Shipped(const char* name) {
    const char* source = std::getenv("STUB_SOURCE");
    return std::string(source ? source : ".") + "/dist/" + name;
}

TEST(ShippedFiles, StayWithinTheirSizeAndCarryNoSymbolsOrDebugSections) {
    const struct {
        const char* name;
        size_t limit;
    } files[] = {
        {"stub.exe", 430080},
        {"Vetter.dll", 393216},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const PeFile pe(Shipped(f.name));
        if (pe.empty()) GTEST_SKIP() << f.name << " has not been built";
        EXPECT_LE(pe.size(), f.limit);
        EXPECT_FALSE(pe.HasSymbolTable());
        const auto names = pe.SectionNames();
        EXPECT_FALSE(names.empty());
        for (const std::string& name : names) {
            EXPECT_NE(name.compare(0, 6, ".debug"), 0) << name;
            EXPECT_NE(name.compare(0, 1, "/"), 0) << name;
        }
    }
}

} // namespace
