// Registry values written by the test under HKCU, INI files in a temp folder.
#include "stub/util/registry.h"

#include "tests/support/wine_test_support.h"
#include "win/handles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using namespace std::string_literals;

// Each test gets its own key under HKCU, named by the process id, and TearDown deletes the whole
// key.
class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        subkey_ = "Software\\StubUtilTests\\" + std::to_string(GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, key_.receive(), nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // The key is closed before RegDeleteTreeA removes it along with its values.
        key_.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, subkey_.c_str());
    }
    // Stores the bytes exactly as given under the given type, so the caller spells out each
    // value's terminators and width.
    void Set(const char* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(RegSetValueExA(key_.get(), name, 0, type,
                                 reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    std::string Path() const { return "HKEY_CURRENT_USER\\" + subkey_; }

    std::string subkey_;
    win::RegKey key_;
};

TEST_F(RegistryTest, ValuesOfEveryTypeAsText) {
    // The s suffix makes each literal a std::string that keeps its embedded zero bytes, which the
    // value data needs.
    Set("Text", REG_SZ, "hello world\0"s);
    Set("Expand", REG_EXPAND_SZ, "%TEMP%\\x\0"s);
    // A REG_DWORD is 4 little-endian bytes: all ones must read as the unsigned 4294967295, not -1,
    // and 05 00 00 00 as 5.
    Set("Max", REG_DWORD, "\xff\xff\xff\xff"s);
    Set("Small", REG_DWORD, "\x05\0\0\0"s);
    Set("Multi", REG_MULTI_SZ, "a\0b\0\0"s);
    Set("Binary", REG_BINARY, "ab\0cd"s);
    Set("", REG_SZ, "default value\0"s);

    EXPECT_EQ(RegReadString(Path(), "Text", "d"), "hello world");
    EXPECT_EQ(RegReadString(Path(), "Expand", "d"), "%TEMP%\\x");
    EXPECT_EQ(RegReadString(Path(), "Max", "d"), "4294967295");
    EXPECT_EQ(RegReadString(Path(), "Small", "d"), "5");
    // The parts of a multi-string are joined with <0>, and the closing pair of zeros adds nothing;
    // binary data stops at its first zero byte, giving ab.
    EXPECT_EQ(RegReadString(Path(), "Multi", "d"), "a<0>b");
    EXPECT_EQ(RegReadString(Path(), "Binary", "d"), "ab");
    // The empty value name reads the key's default value.
    EXPECT_EQ(RegReadString(Path(), "", "d"), "default value");
    // Short root name, no root name, lower case.
    EXPECT_EQ(RegReadString("HKCU\\" + subkey_, "Text", "d"), "hello world");
    EXPECT_EQ(RegReadString(subkey_, "Text", "d"), "hello world");
    // With true as the fourth argument, a lower-case root name and a lower-case value name still
    // find the value.
    EXPECT_EQ(RegReadString("hkcu\\" + subkey_, "text", "d", true), "hello world");
}

TEST_F(RegistryTest, MissingOrOversizedValuesGiveTheDefault) {
    // A value longer than kValueBufferSize does not fit and gives the default, while
    // kValueBufferSize - 1 characters plus the terminating zero just fit and come back whole.
    Set("Huge", REG_SZ, std::string(kValueBufferSize + 10, 'x') + '\0');
    Set("Fits", REG_SZ, std::string(kValueBufferSize - 1, 'y') + '\0');
    EXPECT_EQ(RegReadString(Path(), "Missing", "dflt"), "dflt");
    EXPECT_EQ(RegReadString(Path() + "\\NoSuchKey", "Text", "dflt"), "dflt");
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\NoSuchKey\\Anywhere", "x", "dflt"), "dflt");
    EXPECT_EQ(RegReadString(Path(), "Huge", "dflt"), "dflt");
    EXPECT_EQ(RegReadString(Path(), "Fits", "dflt"), std::string(kValueBufferSize - 1, 'y'));
    // An empty path gives the default too.
    EXPECT_EQ(RegReadString("", "x", "dflt"), "dflt");
}

TEST(RegistryRoots, NamesMapToPredefinedKeys) {
    EXPECT_EQ(RootKeyOf("HKLM"), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RootKeyOf("hkey_classes_root"), HKEY_CLASSES_ROOT);
    EXPECT_EQ(RootKeyOf("HKU"), HKEY_USERS);
    EXPECT_EQ(RootKeyOf("HKCC"), HKEY_CURRENT_CONFIG);
    // A name that is not in the map falls back to HKCU, as HKEY_PERFORMANCE_DATA shows.
    EXPECT_EQ(RootKeyOf("HKEY_PERFORMANCE_DATA"), HKEY_CURRENT_USER);
    std::string subkey;
    // A root name alone gives that root and an empty subkey, while a path with no root name is
    // taken whole as a subkey of HKCU.
    EXPECT_EQ(SplitRegPath("HKLM", subkey), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(subkey, "");
    EXPECT_EQ(SplitRegPath("Software\\X", subkey), HKEY_CURRENT_USER);
    EXPECT_EQ(subkey, "Software\\X");
}

TEST(IniFiles, WriteAndReadBack) {
    testsupport::TempDir dir;
    const std::string ini = dir.file("desc.ini");
    EXPECT_TRUE(WriteIniString(ini, "Update", "Version", "1.2.3"));
    // 5000000000 does not fit in 32 bits, so the round trip checks that integers are stored and
    // read back as 64-bit values.
    EXPECT_TRUE(WriteIniInt(ini, "Update", "Size", 5000000000LL));
    EXPECT_TRUE(WriteIniInt(ini, "Update", "Neg", -17));
    EXPECT_TRUE(WriteIniString(ini, "Update", "Empty", ""));
    EXPECT_TRUE(WriteIniString(ini, "Update", "Word", "abc"));

    EXPECT_EQ(ReadIniString(ini, "Update", "Version", "d"), "1.2.3");
    // Section and key names match without regard to case.
    EXPECT_EQ(ReadIniString(ini, "update", "VERSION", "d"), "1.2.3");
    EXPECT_EQ(ReadIniInt(ini, "Update", "Size", -1), 5000000000LL);
    EXPECT_EQ(ReadIniInt(ini, "Update", "Neg", 0), -17);
    EXPECT_EQ(ReadIniString(ini, "Update", "Empty", "d"), "d"); // empty value: the default
    // Text that is not a number gives the default, as a missing key does.
    EXPECT_EQ(ReadIniInt(ini, "Update", "Word", 42), 42);
    EXPECT_EQ(ReadIniInt(ini, "Update", "Missing", 42), 42);
    EXPECT_EQ(ReadIniString(ini, "Other", "Version", "d"), "d");
    // The raw file holds key=value with no blanks around the equals sign.
    EXPECT_NE(testsupport::ReadWholeFile(ini).find("Version=1.2.3"), std::string::npos);
}

// A write goes through a whole copy that replaces the file: what is there
// stays (a failed write changes nothing) and no copy is left beside it.
TEST(IniFiles, AWriteReplacesTheWholeFileOrNothing) {
    testsupport::TempDir dir;
    const std::string ini = dir.file("base.ini");
    const std::string before = "[OriginalSetup]\r\nVersionOriginal=3\r\n[MsgBox]\r\nError=E\r\n";
    ASSERT_TRUE(testsupport::WriteWholeFile(ini, before));

    EXPECT_TRUE(WriteIniInt(ini, "OriginalSetup", "VersionOriginal", 4));
    EXPECT_EQ(ReadIniInt(ini, "OriginalSetup", "VersionOriginal", 0), 4);
    EXPECT_EQ(ReadIniString(ini, "MsgBox", "Error", "d"), "E");
    // The copy is named with .new beside the file, and after a good write it must be gone.
    EXPECT_EQ(GetFileAttributesA((ini + ".new").c_str()), INVALID_FILE_ATTRIBUTES);

    // A file that may not be replaced keeps its contents.
    const std::string kept = testsupport::ReadWholeFile(ini);
    // A read-only file cannot be replaced, so the write fails, the contents stay as they were and
    // no copy is left.
    ASSERT_TRUE(SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WriteIniInt(ini, "OriginalSetup", "VersionOriginal", 5));
    EXPECT_EQ(testsupport::ReadWholeFile(ini), kept);
    EXPECT_EQ(GetFileAttributesA((ini + ".new").c_str()), INVALID_FILE_ATTRIBUTES);
    // The flag is cleared again before the temp folder goes.
    SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(IniFiles, EmptyNamesNeitherReadNorWrite) {
    testsupport::TempDir dir;
    const std::string ini = dir.file("x.ini");
    // An empty section, key or file name fails without creating the file.
    EXPECT_FALSE(WriteIniString(ini, "", "k", "v"));
    EXPECT_FALSE(WriteIniString(ini, "s", "", "v"));
    EXPECT_FALSE(WriteIniString("", "s", "k", "v"));
    EXPECT_EQ(GetFileAttributesA(ini.c_str()), INVALID_FILE_ATTRIBUTES);

    // The file has a line with an empty key, yet asking for the empty key still gives the default
    // and not "empty key".
    ASSERT_TRUE(testsupport::WriteWholeFile(ini, "[s]\r\nk=v\r\n=empty key\r\n"));
    EXPECT_EQ(ReadIniString(ini, "s", "", "d"), "d");
    EXPECT_EQ(ReadIniString(ini, "", "k", "d"), "d");
    EXPECT_EQ(ReadIniString("", "s", "k", "d"), "d");
    EXPECT_EQ(ReadIniString(dir.file("missing.ini"), "s", "k", "d"), "d");
    EXPECT_EQ(ReadIniString(ini, "s", "k", "d"), "v");
}

TEST(IniFiles, MalformedFilesGiveDefaults) {
    testsupport::TempDir dir;
    const std::string ini = dir.file("bad.ini");
    ASSERT_TRUE(testsupport::WriteWholeFile(
        ini, "garbage\r\n[s\r\nk=1\r\n[t]\r\nnum= 12x \r\nbig=99999999999999999999\r\n"
             "long=" +
                 std::string(20000, 'z') + "\r\n\0\xff\r\n"s));
    // Before the [t] section come a stray line and an unclosed [s header. A number followed by x,
    // and one of 20 digits, past the 64-bit range, both give the default rather than a partial or
    // wrapped value.
    EXPECT_EQ(ReadIniInt(ini, "t", "num", 3), 3);
    EXPECT_EQ(ReadIniInt(ini, "t", "big", 3), 3);
    // The 20000-character value is cut to kValueBufferSize - 1 characters instead of failing.
    EXPECT_EQ(ReadIniString(ini, "t", "long", "d").size(), kValueBufferSize - 1);
    EXPECT_EQ(ReadIniString(ini, "t", "none", "d"), "d");
}

} // namespace
