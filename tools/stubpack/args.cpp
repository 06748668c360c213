/*
 * Reads options by marking each argument consumed as it is taken, with build-file values as
 * fallbacks. Args copies argv from a starting index beside a parallel used_ vector. Value, Values,
 * Flag and Positional each consume what they match, so a caller reads every option it knows and
 * then asks Leftover for the first argument nothing took. A default is consulted only after the
 * command line, and each default is taken at most once. ParseUInt and ParseSize turn option text
 * into bounded numbers.
 */
#include "tools/stubpack/args.h"

namespace stubpack {

Args::Args(int argc, char** argv, int first) {
    for (int i = first; i < argc; ++i)
        args_.push_back(argv[i]);
    used_.assign(args_.size(), false);
}

bool Args::Value(const std::string& name, std::string& out) {
    if (CommandLineValue(name, out)) return true;
    for (Default& d : defaults_)
        if (!d.used && !d.flag && d.name == name) {
            d.used = true;
            out = d.value;
            return true;
        }
    return false;
}

bool Args::CommandLineValue(const std::string& name, std::string& out) {
    for (size_t i = 0; i < args_.size(); ++i) {
        if (used_[i]) continue;
        // A name given as the last argument takes no value; it stays unused, so Leftover reports
        // it as incomplete.
        if (args_[i] == name && i + 1 < args_.size()) {
            used_[i] = used_[i + 1] = true;
            out = args_[i + 1];
            return true;
        }
        if (args_[i].compare(0, name.size() + 1, name + "=") == 0) {
            used_[i] = true;
            out = args_[i].substr(name.size() + 1);
            return true;
        }
    }
    return false;
}

std::vector<std::string> Args::Values(const std::string& name) {
    std::vector<std::string> out;
    std::string v;
    while (CommandLineValue(name, v))
        out.push_back(v);
    // Matching defaults are marked used even when the command line overrides them, so no later
    // Value call can take them.
    bool fromCommandLine = !out.empty();
    for (Default& d : defaults_)
        if (!d.flag && d.name == name && !d.used) {
            d.used = true;
            if (!fromCommandLine) out.push_back(d.value);
        }
    return out;
}

bool Args::Flag(const std::string& name) {
    bool found = false;
    for (size_t i = 0; i < args_.size(); ++i)
        if (!used_[i] && args_[i] == name) used_[i] = found = true;
    for (Default& d : defaults_)
        if (d.flag && d.name == name && !d.used) d.used = found = true;
    return found;
}

bool Args::CommandLineFlag(const std::string& name) {
    bool found = false;
    for (size_t i = 0; i < args_.size(); ++i)
        if (!used_[i] && args_[i] == name) used_[i] = found = true;
    return found;
}

bool ReadVerbosity(Args& args, Verbosity& out) {
    // Order matters here: CommandLineFlag consumes the command-line occurrences first, so the Flag
    // calls that follow can only find build-file defaults. With --verbose on the command line and
    // quiet = true in the build file, the result is Verbose, not a conflict.
    bool quiet = args.CommandLineFlag("--quiet"), verbose = args.CommandLineFlag("--verbose");
    // The build file's choice, used only when the command line makes none.
    bool fileQuiet = args.Flag("--quiet"), fileVerbose = args.Flag("--verbose");
    if (!quiet && !verbose) quiet = fileQuiet, verbose = fileVerbose;
    if (quiet && verbose) return false;
    out = quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
    return true;
}

void Args::AddDefault(const std::string& name, const std::string& value) {
    defaults_.push_back({name, value, false, false});
}

void Args::AddDefaultFlag(const std::string& name) {
    defaults_.push_back({name, "", true, false});
}

std::vector<std::string> Args::Positional() {
    std::vector<std::string> out;
    for (size_t i = 0; i < args_.size(); ++i)
        if (!used_[i] && (args_[i].empty() || args_[i][0] != '-' || args_[i] == "-")) {
            used_[i] = true;
            out.push_back(args_[i]);
        }
    return out;
}

std::string Args::Leftover() const {
    for (size_t i = 0; i < args_.size(); ++i)
        if (!used_[i]) return "unknown or incomplete option: " + args_[i];
    return std::string();
}

bool ParseUInt(const std::string& text, uint64_t max, uint64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        uint64_t d = uint64_t(c - '0');
        // Keeps v * 10 + d within max without overflowing. With max 255, "256" fails at its last
        // digit because 25 exceeds (255 - 6) / 10 = 24, while "255" passes because 25 does not
        // exceed 25.
        if (v > (max - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

bool ParseSize(const std::string& text, uint64_t& out) {
    if (text.empty()) return false;
    uint64_t unit = 1;
    std::string digits = text;
    switch (text.back()) {
    case 'K':
    case 'k':
        unit = 1ull << 10;
        break;
    case 'M':
    case 'm':
        unit = 1ull << 20;
        break;
    case 'G':
    case 'g':
        unit = 1ull << 30;
        break;
    default:
        break;
    }
    if (unit != 1) digits.pop_back();
    uint64_t v;
    // Bounding the digits by UINT64_MAX / unit keeps the product from overflowing. "64K" gives 64
    // * 1024 = 65536, and a bare "K" fails because its digits are empty.
    if (!ParseUInt(digits, UINT64_MAX / unit, v)) return false;
    out = v * unit;
    return true;
}

} // namespace stubpack
