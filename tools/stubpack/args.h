#pragma once
// Command-line reading shared by the stubpack commands.
#include <cstdint>
#include <string>
#include <vector>

namespace stubpack {

class Args {
  public:
    Args(int argc, char** argv, int first);
    // "--name value" or "--name=value"; false when absent.
    bool Value(const std::string& name, std::string& out);
    std::vector<std::string> Values(const std::string& name);
    bool Flag(const std::string& name);
    // Only the command line's own flag (a build file's default left unused).
    bool CommandLineFlag(const std::string& name);
    bool Help() { return Flag("--help") || Flag("-h"); }
    // Whatever no option took; unknown options are reported by Finish.
    std::vector<std::string> Positional();
    // Empty when every argument was used, else a message naming the first one left.
    std::string Leftover() const;
    // A value from a build file: used when the command line does not give
    // the option (for a repeatable option, when it gives none of it).
    void AddDefault(const std::string& name, const std::string& value);
    void AddDefaultFlag(const std::string& name);

  private:
    struct Default {
        std::string name, value;
        bool flag = false, used = false;
    };
    bool CommandLineValue(const std::string& name, std::string& out);
    std::vector<std::string> args_;
    std::vector<bool> used_;
    std::vector<Default> defaults_;
};

// How much a command prints: --quiet (results only, or nothing when the exit
// code says it all), the default, or --verbose (every file named).
enum class Verbosity { Quiet, Normal, Verbose };

// --quiet and --verbose, the command line's over a build file's; both at once
// is a usage error (false).
bool ReadVerbosity(Args& args, Verbosity& out);

// "123", "64K", "700M", "4G" (binary units); false for anything else.
bool ParseSize(const std::string& text, uint64_t& out);
bool ParseUInt(const std::string& text, uint64_t max, uint64_t& out);

} // namespace stubpack
