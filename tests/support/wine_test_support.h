#pragma once
// Helpers shared by the tests that run under Wine.
#include <string>
#include <vector>

namespace testsupport {

// Folder of the shipped binaries (dist/), as a Windows path.
std::string DistDir();
// The project's source folder, as a Windows path.
std::string SourceDir();
// A fresh empty folder under the user's temp folder (or under parent);
// removed by ~TempDir.
class TempDir {
  public:
    TempDir();
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }

  private:
    std::string path_;
};
// Sets the Windows version Wine reports to the program with this file name
// ("win7", "win8", "winxp", ...); an empty version removes the setting.
bool SetWineAppVersion(const std::string& exeName, const std::string& version);
// While it lives, Wine loads the named modules ("riched32", "tasklist.exe")
// by the load order given ("native", "native,builtin"): Wine takes its own
// copies of them otherwise, where Windows takes the file it finds. Set in
// Wine's settings, which reach child processes (an override in the
// environment does not).
class WineDllOverrides {
  public:
    WineDllOverrides(std::vector<std::string> names, const std::string& order);
    ~WineDllOverrides();
    WineDllOverrides(const WineDllOverrides&) = delete;
    WineDllOverrides& operator=(const WineDllOverrides&) = delete;

  private:
    std::vector<std::string> names_;
};
// Runs a command line, waits up to timeoutMs, returns its exit code or -1.
long RunAndWait(const std::string& commandLine, unsigned timeoutMs = 60000);
// This test program's own file.
std::string OwnPath();
// Runs one test of this program (a DISABLED_ one too, by its full name) in a
// fresh copy of it; its exit code, 0 when the test passed.
long RunOwnTest(const std::string& fullName, unsigned timeoutMs = 60000);
std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);

} // namespace testsupport
