/*
 * Prepares URL text for the downloader: it completes a bare address with a scheme, derives the
 * caption shown while downloading, and screens addresses a notice may open.
 */
#include "core/net/http_url.h"

#include "core/util/text.h"

std::string CompleteHttpUrl(const std::string& url) {
    const std::string upper = UpperCase(url);
    // An "https://" address is a scheme of its own: prefixing it would give
    // "http://https://..." which cannot be fetched.
    if (upper.find("HTTP://") != std::string::npos || upper.find("HTTPS://") != std::string::npos)
        return url;
    return "http://" + url;
}

std::string UrlCaption(const std::string& url) {
    const std::string path = ReplaceChar(url, '/', '\\');
    const std::size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool IsWebAddress(const std::string& address) {
    std::string lower;
    for (char c : address) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
        lower += static_cast<char>(u >= 'A' && u <= 'Z' ? u + 32 : u);
    }
    for (const char* scheme : {"http://", "https://"}) {
        const std::string s = scheme;
        if (lower.compare(0, s.size(), s) == 0) {
            const std::string rest = lower.substr(s.size());
            return !rest.empty() && rest[0] != '/' && rest[0] != '\\';
        }
    }
    return false;
}
