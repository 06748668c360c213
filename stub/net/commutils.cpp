/*
 * Tells whether a download body is a server error page and, from that, picks either the error-page
 * message for the URL or the caller's default message.
 */
#include "stub/net/commutils.h"

#include "core/net/http_errorpage.h"
#include "stub/util/files.h"
#include "win/fs.h"

#include <windows.h>

namespace {} // namespace

bool IsErrorPage(const std::string& file, const std::string& text) {
    // Only the first kErrorPageScanBytes of the file are scanned; a file name that is empty or not
    // found falls back to the text.
    if (!file.empty() && win::FileExists(file))
        return IsErrorPageText(ReadFilePart(file, kErrorPageScanBytes, 0));
    return IsErrorPageText(text);
}

void ErrorPageMessage(const std::string& file, const std::string& text, const std::string& url,
                      const std::string& def, std::string& message) {
    message = IsErrorPage(file, text) ? ErrorPageMessageText(url) : def;
}
