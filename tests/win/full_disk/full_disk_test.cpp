// The real stub.exe with its temporary folder on a small volume of its own (a
// 4 MB memory file system mounted for the test; mounting needs root, as in
// CI): a setup whose files do not fit and a web download that does not fit
// fail clearly, start nothing and leave nothing behind.
#include "tests/support/unix_side.h"
#include "tests/support/wine_test_support.h"
#include "tests/win/http/servers.h"
#include "tests/win/setup/setup_driver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using namespace setuptest;

constexpr char kToken[] = "Full-Disk-Token";
constexpr size_t kTooBig = 12 * 1024 * 1024;

// A memory file system of 4 MB with a "temp" folder, seen by Windows
// programs through Wine's Z: drive; unmounted again at the end.
class SmallVolume {
  public:
    SmallVolume() {
        unix_ = "/tmp/stubtest-fulldisk-" + std::to_string(GetCurrentProcessId());
        mounted_ = unixside::RunShell("mkdir -p " + unix_ + " && mount -t tmpfs -o size=4m tmpfs " +
                                      unix_ + " && mkdir " + unix_ + "/temp");
        temp_ = "Z:" + unix_ + "/temp";
        for (char& c : temp_)
            if (c == '/') c = '\\';
    }
    ~SmallVolume() {
        if (!unix_.empty()) unixside::RunShell("umount -l " + unix_ + "; rmdir " + unix_);
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& temp() const { return temp_; }
    Env TempEnv() const { return {{"TEMP", temp_}, {"TMP", temp_}}; }
    // Every name in the temp folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA fd;
        HANDLE find = FindFirstFileA((temp_ + "\\*").c_str(), &fd);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            const std::string name = fd.cFileName;
            if (name != "." && name != "..") names.push_back(name);
        } while (FindNextFileA(find, &fd));
        FindClose(find);
        return names;
    }

  private:
    std::string unix_, temp_;
    bool mounted_ = false;
};

#define REQUIRE_SMALL_VOLUME(v)                                                                    \
    SmallVolume v;                                                                                 \
    if (!v.mounted()) GTEST_SKIP() << "cannot mount a small volume here (needs root)";

// Bytes zlib cannot shrink, so that the extracted file is as big as stored.
std::string Incompressible(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

std::string Texts(const StubRun& r) {
    std::string out;
    for (const Box& b : r.boxes)
        out += "[" + b.title + ": " + b.text + "]";
    return out;
}

// Yes to a question, the only button of anything else.
void Answer(const Box& b) {
    if (!b.Press("Yes") && !b.buttons.empty())
        PostMessageA(b.buttons.front().second, BM_CLICK, 0, 0);
}

TEST(FullDisk, ASetupThatDoesNotFitStartsNothingFailsAndLeavesNoFolder) {
    REQUIRE_SMALL_VOLUME(volume);
    testsupport::TempDir dir;
    const std::string pay = dir.file("pay");
    MakePayload(pay);
    ASSERT_TRUE(testsupport::WriteWholeFile(pay + "\\big.bin", Incompressible(kTooBig)));
    const std::string exe = dir.file("Setup.exe");
    ASSERT_TRUE(Pack(pay, exe, ""));
    GiveOwnTime(exe);
    const std::string record = dir.file("record.txt");

    Env env = volume.TempEnv();
    env.push_back({"STANDIN_ENGINE_RECORD", record});
    const StubRun r = RunStub("\"" + exe + "\"", env, Answer, 120000);

    EXPECT_NE(Texts(r).find("Unable to save Extracted File!"), std::string::npos) << Texts(r);
    EXPECT_TRUE(ReadRecord(record).empty()) << "the engine was started";
    EXPECT_EQ(r.exitCode, ERROR_INSTALL_FAILURE);
    EXPECT_EQ(volume.Names(), std::vector<std::string>{}) << "left in the temporary folder";
}

TEST(FullDisk, AWebDownloadThatDoesNotFitLeavesNoPartAndSaysWhy) {
    REQUIRE_SERVERS(s);
    REQUIRE_SMALL_VOLUME(volume);
    httptest::ServedFolder served(s);
    ASSERT_TRUE(testsupport::WriteWholeFile(served.file("Big.exe"), Incompressible(kTooBig)));
    testsupport::TempDir dir;
    CreateDirectoryA(dir.file("stub").c_str(), nullptr);
    const std::string stub = dir.file("stub") + "\\WebSetup.exe";
    ASSERT_TRUE(Pack("", stub,
                     "--web-download --download-source \"" + served.url +
                         "\" --download-file Big.exe --download-token " + kToken));
    GiveOwnTime(stub);
    const std::string record = dir.file("record.txt");

    Env env = volume.TempEnv();
    env.push_back({"STANDIN_ENGINE_RECORD", record});
    const StubRun r = RunStub("\"" + stub + "\"", env, Answer, 120000);

    EXPECT_NE(Texts(r).find("Unable to save"), std::string::npos) << Texts(r);
    EXPECT_TRUE(ReadRecord(record).empty());
    EXPECT_NE(r.exitCode, -1);
    EXPECT_EQ(volume.Names(), std::vector<std::string>{}) << "left in the temporary folder";
}

} // namespace
