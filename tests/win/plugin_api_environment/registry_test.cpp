// The registry readers and the maker's keys.
#include "tests/win/plugin_api_environment/registry_fixtures.h"
#include "tests/win/plugin_api_environment/vetter_dll.h"

#include <string>

namespace {

using namespace vettertest;

const char kScratch[] = "SOFTWARE\\VetterReaderTest";

RegReadFn Reader(const char* name) {
    return Export<RegReadFn>(name);
}
const char kGetRegistryValue[] = "?getRegistryValue@@YAHPAD0HPAXI@Z";
const char kGetSubKeyValue[] = "?getSubKeyValue@@YAHPAD0HPAXI@Z";
const char kGetSubKeyValueX64[] = "?getSubKeyValue_X64@@YAHPAD0HPAXI@Z";

int Read(const char* reader, const char* name, char* out, unsigned size) {
    std::string key = kScratch, n = name;
    return Reader(reader)(&key[0], &n[0], REG_SZ, out, size);
}

TEST(VetterRegistry, NamesAreCaseSensitiveAndLongValuesSkipped) {
    ScratchKey scratch(kScratch);
    std::string big(300, 'b');
    ASSERT_TRUE(SetHklmValue(kScratch, "Name", REG_SZ, "upper", 6));
    ASSERT_TRUE(SetHklmValue(kScratch, "Big", REG_SZ, big.c_str(), 301));
    ASSERT_TRUE(SetHklmValue(kScratch, "After", REG_SZ, "after", 6));
    char out[512];
    memset(out, 0, sizeof out);
    EXPECT_EQ(Read(kGetRegistryValue, "Name", out, sizeof out), 0);
    EXPECT_STREQ(out, "upper");
    EXPECT_EQ(Read(kGetRegistryValue, "NAME", out, sizeof out), 1);
    EXPECT_EQ(Read(kGetRegistryValue, "Big", out, sizeof out), 1); // over 256 bytes
    EXPECT_EQ(Read(kGetRegistryValue, "After", out, sizeof out), 0);
    EXPECT_STREQ(out, "after");
    memset(out, '#', sizeof out);
    EXPECT_EQ(Read(kGetRegistryValue, "Name", out, 3), 0);
    EXPECT_EQ(std::string(out, 4), "upp#"); // never beyond the given size
    std::string missingKey = "SOFTWARE\\VetterNoSuchKey", name = "Name";
    EXPECT_EQ(Reader(kGetRegistryValue)(&missingKey[0], &name[0], 1, out, 10), 1);
}

bool KeyOpens(const char* key, REGSAM view) {
    HKEY k = nullptr;
    bool ok = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | view, &k) == ERROR_SUCCESS;
    if (k) RegCloseKey(k);
    return ok;
}

struct MakerKeys {
    ScratchKey nvx{"SOFTWARE\\Morwick"};
    ScratchKey nvxWow{"SOFTWARE\\Wow6432Node\\Morwick"};
    ScratchKey klr{"SOFTWARE\\Morwick Alder"};
    ScratchKey klrWow{"SOFTWARE\\Wow6432Node\\Morwick Alder"};
};

void CheckCreateCheck() {
    EXPECT_FALSE(Export<BoolFn>("?checkNVXkey@@YA_NXZ")());
    EXPECT_FALSE(Export<BoolFn>("?createNVXkey@@YA_NXZ")()); // false: the key exists now
    EXPECT_TRUE(Export<BoolFn>("?checkNVXkey@@YA_NXZ")());
    EXPECT_FALSE(Export<BoolFn>("?checkKLRkey@@YA_NXZ")());
    EXPECT_FALSE(Export<BoolFn>("?createKLRkey@@YA_NXZ")());
    EXPECT_TRUE(Export<BoolFn>("?checkKLRkey@@YA_NXZ")());
}

// The view a reader opens on this platform: 32 or 64, or 0 for the one view
// of 32-bit Windows. Inside Windows 6.1 to 6.3 getSubKeyValue keeps the
// program's default view; outside it takes the 32-bit one.
int ViewOf(const char* reader, bool version61To63) {
    const Platform platform = ThisPlatform();
    if (platform == Platform::Windows32) return 0;
    const int byDefault = platform == Platform::Wow64 ? 32 : 64;
    if (reader == kGetSubKeyValueX64) return 64;
    if (reader == kGetSubKeyValue && !version61To63) return 32;
    return byDefault;
}

REGSAM ViewFlag(int view) {
    return view == 32 ? KEY_WOW64_32KEY : view == 64 ? KEY_WOW64_64KEY : 0;
}

// "Only32" stands in the 32-bit view and "Only64" in the 64-bit one (both in
// the one view of 32-bit Windows): each reader finds what its view holds, and
// the maker's keys are made in the view of getSubKeyValue.
void ExpectViews(bool version61To63) {
    ScratchKey scratch(kScratch);
    ASSERT_TRUE(SetHklmValue(kScratch, "Only32", REG_SZ, "32", 3, KEY_WOW64_32KEY));
    ASSERT_TRUE(SetHklmValue(kScratch, "Only64", REG_SZ, "64", 3, KEY_WOW64_64KEY));
    for (const char* reader : {kGetRegistryValue, kGetSubKeyValue, kGetSubKeyValueX64})
        for (const char* name : {"Only32", "Only64"}) {
            SCOPED_TRACE(std::string(reader) + " " + name);
            const int view = ViewOf(reader, version61To63);
            const bool found = view == 0 || (name[4] == '6') == (view == 64);
            char out[16] = {};
            EXPECT_EQ(Read(reader, name, out, sizeof out), found ? 0 : 1);
            if (found) {
                EXPECT_STREQ(out, name + 4);
            }
        }
    // Wine 8 in WOW64 creates a key under an explicit Wow6432Node path in the
    // 32-bit view but never opens it again (Windows does): the maker's keys
    // outside 6.1 to 6.3 are checked on the other platforms.
    if (ThisPlatform() == Platform::Wow64 && !version61To63) return;
    MakerKeys keys;
    CheckCreateCheck();
    const int view = ViewOf(kGetSubKeyValue, version61To63);
    for (const char* key :
         {"SOFTWARE\\Morwick\\Vigilon Suite\\Ascendo", "SOFTWARE\\Morwick Alder\\Ascendo"}) {
        EXPECT_TRUE(KeyOpens(key, ViewFlag(view))) << key;
        if (view != 0) {
            EXPECT_FALSE(KeyOpens(key, ViewFlag(96 - view))) << key << " in the other view";
        }
    }
}

// This prefix reports Windows 7 (6.1) to the test program; the registry's
// CurrentVersion alone does not change that.
TEST(VetterRegistry, Version61To63UsesTheDefaultView) {
    RegistryWindowsVersion version("6.3", "9600");
    ExpectViews(true);
}

// Run by the next test in a copy of this program that Wine starts as Vista
// (6.0), with the registry saying 6.0 too: outside 6.1 to 6.3.
TEST(VetterRegistry, DISABLED_OutsideVersion61To63) {
    RegistryWindowsVersion version("6.0", "6002");
    ExpectViews(false);
}

TEST(VetterRegistry, OutsideVersion61To63InAVistaProcess) {
    const std::string exe = testsupport::OwnPath();
    const std::string name = exe.substr(exe.find_last_of('\\') + 1);
    ASSERT_TRUE(testsupport::SetWineAppVersion(name, "vista"));
    const long rc = testsupport::RunOwnTest("VetterRegistry.DISABLED_OutsideVersion61To63");
    testsupport::SetWineAppVersion(name, "");
    EXPECT_EQ(rc, 0);
}

} // namespace
