/*
 * Reads the test servers' ports and paths from the environment, builds their URLs and Windows
 * paths, and produces the byte pattern that every test file carries. FindServers collects the name
 * of every unset variable into missing, so REQUIRE_SERVERS can report them all at once.
 */
#include "servers.h"

#include <cstdlib>

namespace httptest {
namespace {
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Wine maps the Linux root to drive Z:.
std::string WindowsPath(const std::string& unixPath) {
    // For example, "/tmp/ca.der" becomes "Z:\tmp\ca.der".
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
} // namespace

Servers FindServers() {
    Servers s;
    const std::string http = Env("STUB_HTTP_PORT");
    const std::string https = Env("STUB_HTTPS_PORT");
    const std::string script = Env("STUB_SCRIPT_PORT");
    const std::string ca = Env("STUB_TLS_CA");
    const std::string root = Env("STUB_HTTP_ROOT");
    auto need = [&s](const std::string& value, const char* name) {
        // Names are joined with ", ", e.g. "STUB_HTTP_PORT, STUB_TLS_CA".
        if (value.empty()) s.missing += (s.missing.empty() ? "" : ", ") + std::string(name);
    };
    need(http, "STUB_HTTP_PORT");
    need(https, "STUB_HTTPS_PORT");
    need(script, "STUB_SCRIPT_PORT");
    need(ca, "STUB_TLS_CA");
    need(root, "STUB_HTTP_ROOT");
    s.http = "http://127.0.0.1:" + http;
    // The test certificate names localhost and 127.0.0.1.
    s.https = "https://localhost:" + https;
    s.script = "http://127.0.0.1:" + script;
    s.caFile = WindowsPath(ca);
    s.root = WindowsPath(root);
    return s;
}

ServedFolder::ServedFolder(const Servers& s) : dir(s.root) {
    const std::string& path = dir.path();
    url = s.http + "/" + path.substr(path.find_last_of('\\') + 1);
}

bool ServersWaived() {
    return Env("STUB_NO_SERVERS") == "1";
}

std::string PatternBytes(std::uint32_t size) {
    std::string bytes(size, '\0');
    for (std::uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((static_cast<std::uint64_t>(i) * 31 + 7) % 251);
    return bytes;
}

::testing::AssertionResult IsPattern(const std::string& bytes, std::uint32_t size) {
    const std::string expected = PatternBytes(size);
    if (bytes == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    // Ends at the first differing byte, or at the length of the shorter string when one is a
    // prefix of the other.
    while (at < bytes.size() && at < expected.size() && bytes[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << bytes.size() << " bytes instead of the " << size
                                         << "-byte pattern, first difference at offset " << at;
}

} // namespace httptest
