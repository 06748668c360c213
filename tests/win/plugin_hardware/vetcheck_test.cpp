// vetcheck against the stand-ins: what the identity exports find and the
// answers of all nine conditions, as a support engineer sees them.
#include "tests/win/plugin_hardware/child.h"
#include "tests/win/plugin_hardware/machine.h"
#include "tests/win/plugin_hardware/plugin.h"

#include <string>

namespace {

using namespace v2;

// Runs vetcheck.exe from the dist folder with args, puts its exit code in *code and returns
// everything it printed; the quotes keep a dist path with spaces as one argument.
std::string Vetcheck(const std::string& args, long* code) {
    std::string out;
    *code = RunCapturing("\"" + testsupport::DistDir() + "\\vetcheck.exe\" " + args, &out);
    return out;
}

TEST(Vetcheck, IdentityAndAllConditionsAgainstTheStandIns) {
    ASSERT_NE(Plugin::Get().module(), nullptr);
    AscendoValues ascendo;
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteWholeFile(
        dir.file("data.txt"), "board=\"D12\" chassis=\"CX1\" winminver=\"5.0\" appname=\"MOBA\" "
                              "rivappname=\"HOSTMON\""));
    long code = -1;
    std::string out;
    {
        // This Hardware object lives only inside the block, so its values are gone before the
        // second run sets up its own.
        Hardware hw("[WMI]\n0=Rack Server 9\n2=CX100\n[SMBIOS]\n1=ABC12-D1234-X1\n");
        out = Vetcheck("--data-file " + dir.file("data.txt"), &code);
    }
    EXPECT_EQ(code, 0);
    // The d-number is the SMBIOS value after its first hyphen (ABC12-D1234-X1 gives D1234-X1),
    // while SACHNUMMER is published with the whole value.
    for (const char* line :
         {"model Rack Server 9\n", "chassis CX100\n", "d-number D1234-X1\n",
          "condition 0 \"Valid System ?\" = 1\n",
          "condition 1 \"Chassis and/or D-Number found ?\" = 1\n",
          "condition 2 \"Is VTRX available ?\" = 0\n", "condition 3 \"Is WinPE OS ?\" = 0\n",
          "condition 4 \"Valid Windows ?\" = 1\n", "condition 6 \"Is Blade System ?\" = 0\n",
          "condition 7 \"Is Virtual Machine ?\" = 0\n",
          "condition 8 \"Is Competing Application installed ?\" = 0\n",
          "published CHASSISID=CX100\n", "published SACHNUMMER=ABC12-D1234-X1\n",
          "published CHASSISMODEL=Rack Server 9\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // Condition 5's answer depends on the Windows version Wine reports, so only its label is
    // checked.
    EXPECT_NE(out.find("condition 5 \"Is W2K8 R2 OS ?\" = "), std::string::npos);

    // With no WMI values, model and chassis are not determined, the whole board text becomes the
    // d-number, and that board makes condition 7 answer 1.
    Hardware virtualBoard("[SMBIOS]\n1=440BX Reference\n");
    out = Vetcheck("", &code);
    for (const char* line :
         {"model not determined (4)\n", "chassis not determined (4)\n",
          "d-number 440BX Reference\n", "condition 7 \"Is Virtual Machine ?\" = 1\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

} // namespace
