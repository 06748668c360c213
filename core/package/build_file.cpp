/*
 * Parses build-file text line by line into key and value entries that keep their line numbers. It
 * stops at the first bad line with an error that names that line, and clears the output first, so
 * a failed parse leaves only the entries before the bad line.
 */
#include "core/package/build_file.h"

namespace package {

namespace {

std::string Trim(const std::string& s) {
    // Carriage returns are trimmed too, so files with CRLF endings parse the same as LF.
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool ValidKey(const std::string& key) {
    // Keys use lower-case letters, digits and '-' but may not start with '-': "out-dir" passes,
    // while "--level" and "Level" fail.
    if (key.empty() || key[0] == '-') return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

} // namespace

bool ParseBuildFile(const std::string& text, std::vector<BuildFileEntry>& out, std::string& error) {
    out.clear();
    int lineNo = 0;
    bool sawEntry = false;
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        // A missing final newline is fine, and a trailing newline adds no empty line, because the
        // loop ends once pos reaches the size.
        pos = nl == std::string::npos ? text.size() : nl + 1;
        ++lineNo;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        for (unsigned char c : raw)
            if (c == 0 || (c < 0x20 && c != '\t' && c != '\r')) return fail("control character");
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line != "[build]") return fail("only a [build] section is known");
            if (sawEntry) return fail("[build] must come before the options");
            continue;
        }
        // Only the first '=' splits, so "define = a=b" gives key "define" and value "a=b".
        size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected key = value");
        BuildFileEntry e;
        e.key = Trim(line.substr(0, eq));
        e.value = Trim(line.substr(eq + 1));
        e.line = lineNo;
        if (!ValidKey(e.key)) return fail("'" + e.key + "' is not an option name");
        if (!e.value.empty() && e.value[0] == '"') {
            // A lone quote is rejected; only an outer pair of quotes is stripped, and nothing
            // inside is unescaped.
            if (e.value.size() < 2 || e.value.back() != '"') return fail("unterminated quote");
            e.value = e.value.substr(1, e.value.size() - 2);
        }
        out.push_back(e);
        sawEntry = true;
    }
    return true;
}

} // namespace package
