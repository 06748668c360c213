// Windows version and platform: the registry values of the prefix decide.
#include "tests/win/plugin_api_environment/registry_fixtures.h"
#include "tests/win/plugin_api_environment/vetter_dll.h"

#include <string>

namespace {

using namespace vettertest;

const char kMiniNT[] = "SYSTEM\\CurrentControlSet\\Control\\MiniNT";

TEST(VetterWindowsVersion, RegistryDecides) {
    RegistryWindowsVersion version("6.1", "7601");
    using VersionFn = int (*)(int*, int*, int*);
    int major = -1, minor = -1, build = -1;
    EXPECT_EQ(Export<VersionFn>("?GetWindowsVersion@@YAHPAH00@Z")(&major, &minor, &build), 0);
    EXPECT_EQ(major, 6);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(build, 7601);
    char text[512];
    ASSERT_TRUE(Export<TextBoolFn>("?Get_Windows_Version_Info_REGISTRY@@YA_NPAD@Z")(text));
    EXPECT_STREQ(text, "6.1.7601");
    EXPECT_FALSE(Export<TextBoolFn>("?Get_Windows_Version_Info_REGISTRY@@YA_NPAD@Z")(nullptr));
    EXPECT_FALSE(Export<BoolFn>("?isWindows2012@@YA_NXZ")());
    EXPECT_FALSE(Export<BoolFn>("?Is_Win2012R2_OS@@YA_NXZ")());
}

TEST(VetterWindowsVersion, MissingBuildNumber) {
    RegistryWindowsVersion version("6.2", nullptr);
    char text[512];
    EXPECT_FALSE(Export<TextBoolFn>("?Get_Windows_Version_Info_REGISTRY@@YA_NPAD@Z")(text));
    EXPECT_STREQ(text, "6.2"); // CurrentVersion alone
    using VersionFn = int (*)(int*, int*, int*);
    int major = 0, minor = 0, build = 0;
    EXPECT_EQ(Export<VersionFn>("?GetWindowsVersion@@YAHPAH00@Z")(&major, &minor, &build), 55);
}

TEST(VetterWindowsVersion, MinimumAndMaximum) {
    auto atLeast = Export<TextBoolFn>("?Is_GreaterEqual_WinMinVer@@YA_NPAD@Z");
    auto atMost = Export<TextBoolFn>("?Is_LessEqual_WinMaxVer@@YA_NPAD@Z");
    auto valid = Export<TextBoolFn>("?Is_Valid_Windows@@YA_NPAD@Z");
    struct Case {
        const char* version;
        const char* build;
        const char* data;
        bool valid;
    } cases[] = {
        {"6.1", "7601", "winminver=\"6.1\"", true},
        {"6.3", "9600", "winmaxver=\"6.2.9200\"", false},
        {"6.1", "7601", "winminver=\"6.2\" winmaxver=\"6.3\"", false},
        {"6.3", "9600", "winminver=\"6.1\" winmaxver=\"6.3.9600\"", true},
        {"6.3", "9600", "winminver=", false},
        {"6.3", "9600", "", false},
    };
    for (const Case& c : cases) {
        RegistryWindowsVersion version(c.version, c.build);
        std::string data = c.data;
        EXPECT_EQ(valid(&data[0]), c.valid) << c.data << " on " << c.version;
        EXPECT_EQ(Condition(4, c.data), c.valid ? 1 : 0) << c.data;
    }
    RegistryWindowsVersion version("6.3", "9600");
    char v1[] = "6.3.9600", v2[] = "6.3.9601", empty[] = "";
    EXPECT_TRUE(atLeast(v1));
    EXPECT_FALSE(atLeast(v2));
    EXPECT_TRUE(atMost(v2));
    EXPECT_FALSE(atLeast(empty));
    EXPECT_FALSE(atMost(nullptr));
    EXPECT_TRUE(Export<BoolFn>("?isWindows2012R2@@YA_NXZ")());
}

TEST(VetterWindowsVersion, MiniNTKeyMeansWinPE) {
    DeleteHklmTree(kMiniNT);
    EXPECT_FALSE(Export<BoolFn>("?Is_WinPE_OS@@YA_NXZ")());
    EXPECT_EQ(Condition(3, "whatever"), 0);
    ASSERT_TRUE(CreateHklmKey(kMiniNT));
    EXPECT_TRUE(Export<BoolFn>("?Is_WinPE_OS@@YA_NXZ")());
    EXPECT_EQ(Condition(3, "whatever"), 1);
    DeleteHklmTree(kMiniNT);
    EXPECT_EQ(Condition(3, ""), 0);
}

// The type is cached once it is known, so each case runs in a fresh copy of
// this program (the next test), which sets PROCESSOR_ARCHITEW6432 first.
// A 64-bit program: the native architecture is not x86, so the type is 64-bit
// whatever the variable says. A 32-bit program on 32-bit Windows: no WOW64,
// so the type is x86 and the variable is never read. A 32-bit program on
// 64-bit Windows: the variable decides, and while it is missing neither test
// holds and both ask again.
TEST(VetterWindowsVersion, DISABLED_OsTypeOfAFreshProcess) {
    // Set here, not inherited: Wine gives a WOW64 program started without the
    // variable one of its own.
    char variable[64] = {};
    GetEnvironmentVariableA("STUB_OSTYPE_CASE", variable, sizeof variable);
    if (std::string(variable) == "unset") variable[0] = '\0';
    SetEnvironmentVariableA("PROCESSOR_ARCHITEW6432", *variable ? variable : nullptr);
    auto x64 = Export<BoolFn>("?isOSTypeX64@@YA_NXZ");
    auto x86 = Export<BoolFn>("?isOSTypeX86@@YA_NXZ");
    switch (ThisPlatform()) {
    case Platform::Native64:
        EXPECT_TRUE(x64());
        EXPECT_FALSE(x86());
        break;
    case Platform::Windows32:
        EXPECT_FALSE(x64());
        EXPECT_TRUE(x86());
        break;
    case Platform::Wow64:
        EXPECT_EQ(x64(), std::string(variable) == "AMD64");
        EXPECT_FALSE(x86());
        if (!*variable) {
            SetEnvironmentVariableA("PROCESSOR_ARCHITEW6432", "AMD64");
            EXPECT_TRUE(x64());
            EXPECT_FALSE(x86());
        }
        // Known once: a later change of the variable is not seen.
        SetEnvironmentVariableA("PROCESSOR_ARCHITEW6432", "IA64");
        EXPECT_EQ(x64(), *variable != 'I');
        break;
    }
}

TEST(VetterWindowsVersion, OsTypeFollowsThePlatformAndTheWow64Variable) {
    for (const char* variable : {"AMD64", "IA64", "unset"}) {
        SCOPED_TRACE(variable);
        SetEnvironmentVariableA("STUB_OSTYPE_CASE", variable);
        EXPECT_EQ(testsupport::RunOwnTest("VetterWindowsVersion.DISABLED_OsTypeOfAFreshProcess"),
                  0);
    }
    SetEnvironmentVariableA("STUB_OSTYPE_CASE", nullptr);
}

// GetVersionExA reads the version Wine reports to the program, fixed when it
// starts: so the fixed tests run in vetcheck, started with that version.
TEST(VetterWindowsVersion, FixedVersionTestsFollowTheReportedVersion) {
    struct Case {
        const char* wineVersion;
        const char* expected;
    } cases[] = {
        {"win7", "condition 5 \"Is W2K8 R2 OS ?\" = 1"},
        {"win8", "condition 5 \"Is W2K8 R2 OS ?\" = 0"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::SetWineAppVersion("vetcheck.exe", c.wineVersion));
        std::string out = dir.file(std::string(c.wineVersion) + ".txt");
        std::string cmd =
            "cmd /c \"\"" + testsupport::DistDir() + "\\vetcheck.exe\" > \"" + out + "\" 2>&1\"";
        EXPECT_EQ(testsupport::RunAndWait(cmd), 0);
        EXPECT_NE(testsupport::ReadWholeFile(out).find(c.expected), std::string::npos)
            << testsupport::ReadWholeFile(out);
    }
    testsupport::SetWineAppVersion("vetcheck.exe", "");
}

} // namespace
