/*
 * Loads a --config build file into Args as defaults, so options given on the command line still
 * override it. Each entry's key must be a known flag or value option. A flag adds a default only
 * when its value is true, and a value is passed through as given, except that path values are
 * resolved against the build file's folder. Errors in the file's content set usage, so the caller
 * exits with 2; an unreadable file does not set it.
 */
#include "tools/stubpack/build_config.h"

#include "core/package/build_file.h"
#include "tools/stubpack/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace stubpack {

namespace {

// Keys that take a value. Any key found in neither this set nor kFlagOptions is rejected,
// including "config" and "help".
const std::set<std::string> kValueOptions = {"out",
                                             "stub",
                                             "payload",
                                             "lang",
                                             "run",
                                             "run-args",
                                             "update-location",
                                             "descriptor",
                                             "agent-name",
                                             "token",
                                             "download-source",
                                             "download-file",
                                             "download-token",
                                             "setup-file",
                                             "setup-size",
                                             "flags",
                                             "set-byte",
                                             "level",
                                             "threads",
                                             "disk-size",
                                             "cert",
                                             "key",
                                             "pkcs12",
                                             "sign-pass-file",
                                             "sign-pass-env",
                                             "timestamp",
                                             "ca",
                                             "sign-arg",
                                             "mtime",
                                             "exclude"};
const std::set<std::string> kFlagOptions = {
    "no-run",     "hidden", "always-download", "web-download", "ask-download",
    "agent-copy", "agent",  "space-message",   "activity-bar", "trace-log",
    "sign",       "quiet",  "verbose",         "dot-files"};
// Options that may be given more than once.
const std::set<std::string> kRepeatable = {"lang", "set-byte", "sign-arg", "exclude"};
// Values that name files: relative to the build file, not to where the tool runs.
const std::set<std::string> kPathOptions = {"out",  "stub", "payload", "lang", "setup-file",
                                            "cert", "key",  "pkcs12",  "ca",   "sign-pass-file"};

} // namespace

bool LoadBuildConfig(Args& args, std::string& error, bool& usage) {
    usage = false;
    std::string path;
    if (!args.Value("--config", path)) return true;
    std::string text;
    if (!ReadWholeFile(path, text)) {
        error = "cannot read the build file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<package::BuildFileEntry> entries;
    // ParseBuildFile's own message is prefixed with the file's path, and each entry carries its
    // line number for the messages below.
    if (!package::ParseBuildFile(text, entries, error)) {
        error = path + ": " + error;
        usage = true;
        return false;
    }
    // For a build file given as plain "app.cfg", the parent is empty and relative values stay as
    // written. For "/proj/app.cfg", "out = build/pkg.exe" becomes "/proj/build/pkg.exe".
    fs::path base = fs::path(path).parent_path();
    std::set<std::string> seen;
    for (const package::BuildFileEntry& e : entries) {
        std::string where = path + ":" + std::to_string(e.line) + ": ";
        // A second value would be silently ignored; in a reviewed file that hides a mistake.
        if (!seen.insert(e.key).second && !kRepeatable.count(e.key)) {
            error = where + e.key + " is given twice";
            usage = true;
            return false;
        }
        if (kFlagOptions.count(e.key)) {
            // A false value adds nothing, so it cannot switch off a flag given on the command
            // line; it only leaves the default unset.
            if (e.value == "true" || e.value == "yes" || e.value == "1" || e.value == "on") {
                args.AddDefaultFlag("--" + e.key);
            } else if (!(e.value == "false" || e.value == "no" || e.value == "0" ||
                         e.value == "off")) {
                error = where + e.key + " takes true or false";
                usage = true;
                return false;
            }
        } else if (kValueOptions.count(e.key)) {
            std::string value = e.value;
            // An empty value stays empty instead of being turned into the build file's folder.
            if (kPathOptions.count(e.key) && !value.empty() && fs::path(value).is_relative())
                value = (base / value).string();
            args.AddDefault("--" + e.key, value);
        } else {
            // A "sign-pass" key gets a hint toward the two supported ways of passing the key
            // password.
            error = where + "'" + e.key + "' is not a build option" +
                    (e.key == "sign-pass" ? " (use sign-pass-file or sign-pass-env)" : "");
            usage = true;
            return false;
        }
    }
    return true;
}

} // namespace stubpack
