#include "tools/stubpack/glob.h"

#include <vector>

namespace stubpack {

namespace {

// The set at p (just after "["); sets end to the index after "]", or npos
// when the set is not closed (then "[" is an ordinary character).
bool SetMatches(const std::string& p, size_t at, char c, size_t& end) {
    size_t i = at;
    bool negate = i < p.size() && (p[i] == '!' || p[i] == '^');
    if (negate) ++i;
    bool found = false;
    bool first = true;
    for (; i < p.size() && (p[i] != ']' || first); first = false) {
        char lo = p[i], hi = lo;
        if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
            hi = p[i + 2];
            i += 3;
        } else {
            ++i;
        }
        if (c >= lo && c <= hi) found = true;
    }
    if (i >= p.size()) {
        end = std::string::npos;
        return false;
    }
    end = i + 1;
    return found != negate && c != '/';
}

// Each (pattern, text) position is decided once: without the memo a pattern
// such as "*a*a*a*a*b" takes exponential time on a long name.
class Matcher {
  public:
    Matcher(const std::string& p, const std::string& t)
        : p_(p), t_(t), memo_((p.size() + 1) * (t.size() + 1), kUnknown) {}
    bool Match(size_t pi, size_t ti) {
        signed char& m = memo_[pi * (t_.size() + 1) + ti];
        if (m == kUnknown) m = Decide(pi, ti) ? 1 : 0;
        return m == 1;
    }

  private:
    static constexpr signed char kUnknown = -1;
    bool Decide(size_t pi, size_t ti);
    const std::string &p_, &t_;
    std::vector<signed char> memo_;
};

bool Matcher::Decide(size_t pi, size_t ti) {
    const std::string &p = p_, &t = t_;
    while (pi < p.size()) {
        char pc = p[pi];
        if (pc == '*') {
            bool any = pi + 1 < p.size() && p[pi + 1] == '*';
            size_t next = pi + (any ? 2 : 1);
            // "**/" also matches no folder at all.
            if (any && next < p.size() && p[next] == '/' && Match(next + 1, ti)) return true;
            for (size_t k = ti;; ++k) {
                if (Match(next, k)) return true;
                if (k >= t.size() || (!any && t[k] == '/')) return false;
            }
        }
        if (ti >= t.size()) return false;
        if (pc == '[') {
            size_t end;
            bool in = SetMatches(p, pi + 1, t[ti], end);
            if (end != std::string::npos) {
                if (!in) return false;
                pi = end;
                ++ti;
                continue;
            }
        }
        // An unclosed "[" is an ordinary character.
        if (pc == '?' ? t[ti] == '/' : pc != t[ti]) return false;
        ++pi;
        ++ti;
    }
    return ti == t.size();
}

} // namespace

bool GlobMatch(const std::string& pattern, const std::string& text) {
    return Matcher(pattern, text).Match(0, 0);
}

bool IsExcluded(const std::vector<std::string>& patterns, const std::string& relPath) {
    size_t slash = relPath.rfind('/');
    std::string last = slash == std::string::npos ? relPath : relPath.substr(slash + 1);
    for (const std::string& pattern : patterns) {
        if (pattern.find('/') == std::string::npos) {
            if (GlobMatch(pattern, last)) return true;
        } else if (GlobMatch(pattern[0] == '/' ? pattern.substr(1) : pattern, relPath)) {
            return true;
        }
    }
    return false;
}

} // namespace stubpack
