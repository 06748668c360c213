/*
 * Reaches WinINet only through entry points looked up by name. Each WinInetEntry caches one
 * address and looks it up again after a failed look-up, or after ReleaseWinInet has freed the
 * library and bumped the shared generation. Each Inet wrapper returns the call's failure value
 * when no address is there. A download first contacts the URL once, then opens a session with
 * fixed timeouts and a request that bypasses the cache, and reads Content-Length and
 * Last-Modified. The body is read in chunks, with messages dispatched and the close request
 * checked between them, either into memory or into a separate file that replaces the target only
 * after a size check.
 */
#include "stub/net/inethttp.h"

#include "core/net/http_download.h"
#include "core/net/http_url.h"
#include "stub/net/bytesrate.h"
#include "stub/net/progbar.h"
#include "stub/ui/kdebug.h"
#include "stub/util/abort_request.h"
#include "stub/util/files.h"
#include "stub/util/utils.h"
#include "win/handles.h"
#include "win/loader.h"

#include <wininet.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// WinINet stays loaded from its first use to ReleaseWinInet.
win::Module& WinInetModule() {
    static win::Module module;
    return module;
}

FARPROC LookUp(const char* name) {
    win::Module& module = WinInetModule();
    // The library is loaded on the first look-up; after ReleaseWinInet resets the module, the next
    // look-up loads it again.
    if (!module) module.reset(win::LoadSystemLibrary(kWinInetLibrary));
    if (!module) return nullptr;
    return GetProcAddress(module.get(), name);
}

// Generation of the module: bumped by ReleaseWinInet so that no entry keeps
// an address inside a freed library.
unsigned g_generation = 1;

// One cached entry point; a failed look-up is tried again on the next call.
template <typename Fn> class WinInetEntry {
  public:
    explicit WinInetEntry(const char* name) : name_(name) {}
    Fn get() {
        // A null fn_ means no look-up yet or a failed one, so the name is tried again. A
        // generation other than g_generation means the cached address may lie in a library that
        // ReleaseWinInet freed.
        if (fn_ == nullptr || generation_ != g_generation) {
            fn_ = nullptr;
            FARPROC p = LookUp(name_);
            static_assert(sizeof(fn_) == sizeof(p), "entry points are plain function pointers");
            // FARPROC and Fn are different function-pointer types; copying the bytes converts one
            // to the other without a cast, and the static_assert above makes sure the sizes match.
            std::memcpy(&fn_, &p, sizeof fn_);
            generation_ = g_generation;
        }
        return fn_;
    }

  private:
    const char* name_;
    Fn fn_ = nullptr;
    unsigned generation_ = 0;
};

using GetConnectedStateFn = BOOL(WINAPI*)(LPDWORD, DWORD);
using CloseHandleFn = BOOL(WINAPI*)(HINTERNET);
using OpenFn = HINTERNET(WINAPI*)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
using OpenUrlFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
using QueryInfoFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);
using ReadFileFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using SetOptionFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);
using LastResponseFn = BOOL(WINAPI*)(LPDWORD, LPSTR, LPDWORD);

// Every entry is built from a string literal, so name_ stays valid for the whole run.
WinInetEntry<GetConnectedStateFn> g_getConnectedState("InternetGetConnectedState");
WinInetEntry<CloseHandleFn> g_closeHandle("InternetCloseHandle");
WinInetEntry<OpenFn> g_open("InternetOpenA");
WinInetEntry<OpenUrlFn> g_openUrl("InternetOpenUrlA");
WinInetEntry<QueryInfoFn> g_queryInfo("HttpQueryInfoA");
WinInetEntry<ReadFileFn> g_readFile("InternetReadFile");
// Looked up by name like the others: the stub links no WinINet import.
WinInetEntry<SetOptionFn> g_setOption("InternetSetOptionA");
WinInetEntry<LastResponseFn> g_lastResponse("InternetGetLastResponseInfoA");

// Wrappers: the call's failure value when WinINet or the entry is missing.
BOOL InetGetConnectedState(LPDWORD flags, DWORD reserved) {
    auto fn = g_getConnectedState.get();
    return fn ? fn(flags, reserved) : FALSE;
}
BOOL InetCloseHandle(HINTERNET h) {
    auto fn = g_closeHandle.get();
    return fn ? fn(h) : FALSE;
}
HINTERNET InetOpen(LPCSTR agent, DWORD access, LPCSTR proxy, LPCSTR bypass, DWORD flags) {
    auto fn = g_open.get();
    return fn ? fn(agent, access, proxy, bypass, flags) : nullptr;
}
HINTERNET InetOpenUrl(HINTERNET h, LPCSTR url, LPCSTR headers, DWORD length, DWORD flags,
                      DWORD_PTR context) {
    auto fn = g_openUrl.get();
    return fn ? fn(h, url, headers, length, flags, context) : nullptr;
}
BOOL InetQueryInfo(HINTERNET h, DWORD level, LPVOID buffer, LPDWORD length, LPDWORD index) {
    auto fn = g_queryInfo.get();
    return fn ? fn(h, level, buffer, length, index) : FALSE;
}
BOOL InetReadFile(HINTERNET h, LPVOID buffer, DWORD toRead, LPDWORD read) {
    auto fn = g_readFile.get();
    // Unlike the other wrappers, this one also zeroes the count, so a caller that loops until a
    // read of 0 bytes stops when WinINet is missing.
    if (!fn) {
        *read = 0;
        return FALSE;
    }
    return fn(h, buffer, toRead, read);
}
BOOL InetSetOption(HINTERNET h, DWORD option, LPVOID buffer, DWORD length) {
    auto fn = g_setOption.get();
    return fn ? fn(h, option, buffer, length) : FALSE;
}

// Traits for win::Owned: a null handle counts as none, and closing goes through InetCloseHandle,
// which does nothing once the entry point is missing.
struct InternetTraits {
    static HINTERNET none() { return nullptr; }
    static bool valid(HINTERNET h) { return h != nullptr; }
    static void close(HINTERNET h) { InetCloseHandle(h); }
};
using InternetHandle = win::Owned<HINTERNET, InternetTraits>;

InternetHandle OpenInternet(const char* agent) {
    // INTERNET_OPEN_TYPE_PRECONFIG takes the proxy settings configured in the system.
    return InternetHandle(InetOpen(agent, INTERNET_OPEN_TYPE_PRECONFIG, "", nullptr, 0));
}

std::string LastResponseText() {
    auto fn = g_lastResponse.get();
    if (!fn) return std::string();
    std::vector<char> buffer(1024, '\0');
    DWORD code = 0;
    DWORD length = static_cast<DWORD>(buffer.size());
    if (!fn(&code, buffer.data(), &length)) return std::string();
    // The length is clamped so that strnlen never reads past the 1024-byte buffer, whatever the
    // call reports; a failed call gives empty text.
    if (length > buffer.size()) length = static_cast<DWORD>(buffer.size());
    return std::string(buffer.data(), strnlen(buffer.data(), length));
}

// Some servers answer only after a first contact; nothing is reported.
void HTTP_PreOpen(const std::string& url) {
    InternetHandle internet = OpenInternet(kAgentQuery);
    if (!internet) return;
    // Opening the URL is the whole contact: no byte is read. Locals are destroyed in reverse
    // order, so the request handle closes before the session.
    InternetHandle request(InetOpenUrl(internet.get(), url.c_str(), nullptr, 0, 0, 0));
}

void HTTP_SetTimeouts(HINTERNET internet) {
    // Connect, receive, send, control receive, control send, data receive,
    // data send: WinINet gives the control options the same numbers.
    static const DWORD kOptions[] = {2, 6, 5, 6, 5, 8, 7};
    for (DWORD option : kOptions) {
        DWORD value = kHttpTimeoutMs;
        // Every option gets the same kHttpTimeoutMs; the result is ignored, so an option that
        // cannot be set keeps WinINet's own value.
        InetSetOption(internet, option, &value, sizeof value);
    }
}

HINTERNET HTTP_OpenRequest(HINTERNET internet, const std::string& url) {
    const std::string opened = CompleteHttpUrl(url);
    // INTERNET_FLAG_RELOAD fetches the resource from the server rather than from the local cache.
    return InetOpenUrl(internet, opened.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
}

uint32_t HTTP_ContentLength(HINTERNET request) {
    DWORD size = kUnknownContentLength; // stays when the header is missing
    DWORD length = sizeof size;
    InetQueryInfo(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &size, &length,
                  nullptr);
    return size;
}

uint32_t HTTP_LastModifiedStamp(HINTERNET request) {
    SYSTEMTIME st;
    // Zeroed first, so a failed query (a missing Last-Modified header, for instance) hands
    // PackedFileDate all-zero parts rather than stack contents.
    std::memset(&st, 0, sizeof st);
    DWORD length = sizeof st;
    InetQueryInfo(request, HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &st, &length,
                  nullptr);
    DateTimeParts parts;
    parts.year = st.wYear;
    parts.month = st.wMonth;
    parts.day = st.wDay;
    parts.hour = st.wHour;
    parts.minute = st.wMinute;
    parts.second = st.wSecond;
    parts.msec = st.wMilliseconds;
    return PackedFileDate(parts);
}

std::string FolderOf(const std::string& path) {
    // Cuts after the last backslash, slash or drive colon and keeps that separator: "C:\dl\a.exe"
    // gives "C:\dl\", "C:a.exe" gives "C:", and a bare "a.exe" gives an empty folder.
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Deletes what earlier downloads of target left (target + "." + anything).
// The wildcard alone would also match target itself ("a.exe.*" finds
// "a.exe"), which must stay until the new file is complete.
void DeleteOldDownloadFiles(const std::string& target) {
    const std::string folder = FolderOf(target);
    // The target's bare file name, which IsOldDownloadFile compares with each match.
    const std::string name = target.substr(folder.size());
    WIN32_FIND_DATAA fd;
    win::FindHandle find(FindFirstFileA((target + ".*").c_str(), &fd));
    if (!find) return;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!IsOldDownloadFile(name, fd.cFileName)) continue;
        // cFileName holds the name only, so the folder is put back in front of it.
        DeleteFileA((folder + fd.cFileName).c_str());
    } while (FindNextFileA(find.get(), &fd));
}

} // namespace

// Cached addresses are not cleared here; the bumped generation makes each entry drop its own
// address on its next get.
void ReleaseWinInet() {
    WinInetModule().reset();
    ++g_generation;
}

bool CheckInternetConnection(std::string& reason) {
    DWORD flags = 0;
    const bool connected = InetGetConnectedState(&flags, 0) != FALSE;
    // The error text is taken right after the failed call, before anything else can change the
    // thread's last error.
    reason = connected ? std::string() : win::LastErrorText();
    return connected;
}

bool IsInternetConnected() {
    DWORD flags = 0;
    return InetGetConnectedState(&flags, 0) != FALSE;
}

int32_t HTTP_GetFileSize(const std::string& url) {
    HTTP_PreOpen(url);
    InternetHandle internet = OpenInternet(kAgentQuery);
    if (!internet) return -1;
    int32_t size = -1;
    InternetHandle request(InetOpenUrl(internet.get(), url.c_str(), nullptr, 0, 0, 0));
    if (request) {
        // A length of 2^31 bytes or more comes out negative after this cast.
        size = static_cast<int32_t>(HTTP_ContentLength(request.get()));
        ConsoleLine("HTTP_GetFileSize=" + std::to_string(size) + "  " + url);
    }
    return size;
}

void HTTP_DownloadFile_Incremental(HWND window, const std::string& url, const std::string& target,
                                   std::string& memory, TProgBar* bar, std::string& error) {
    const std::string caption = UrlCaption(url);
    error.clear();
    memory.clear();
    uint32_t received = 0;
    bool writeFailed = false;
    // temp starts as the target, so with an empty target it stays empty and every read goes to
    // memory.
    std::string temp = target;

    HTTP_PreOpen(url);
    InternetHandle internet = OpenInternet(kAgentDownload);
    if (!internet) {
        error = "Unable to initialize \"WinINet.dll\"";
    } else {
        HTTP_SetTimeouts(internet.get());
        InternetHandle request(HTTP_OpenRequest(internet.get(), url));
        if (!request) {
            error = "Unable to open Internet Connection: " + url;
        } else {
            const uint32_t size = HTTP_ContentLength(request.get());
            const uint32_t stamp = HTTP_LastModifiedStamp(request.get());
            // A Content-Length of 0 counts as a missing file; an absent header leaves
            // kUnknownContentLength, and the download goes ahead.
            if (size == 0) {
                error = url + " --- File Not Found !";
            } else {
                if (reinterpret_cast<UINT_PTR>(window) > 10) ShowWindow(window, SW_SHOW);
                if (!target.empty()) {
                    // The body is written to this separate file, so the target stays as it was
                    // until the final move.
                    temp = TempDownloadFileName(target, size, stamp);
                    DeleteOldDownloadFiles(target);
                }
                const uint32_t chunk = DownloadChunkSize(size);
                // The bar's range comes from the same size and chunk that limit each read, and the
                // bar takes one Step for each read that brought bytes.
                if (bar) bar->Init(1, DownloadProgressCount(size, chunk));
                {
                    // The 2 ms pause before each read would last a whole
                    // default timer tick (about 15.6 ms) on Windows.
                    const RaisedTimerResolution fastTimer;
                    net::TBytesRate rate(size > kShowKBAbove, size > kShowMBAbove, net::SystemTick);
                    if (bar) bar->Caption(caption);
                    std::vector<char> buffer(kDownloadBufferSize);
                    DWORD read = 0;
                    do {
                        // Messages are dispatched before each read, so the window stays responsive
                        // and a close request can end the loop.
                        WaitPumping(0, 2);
                        std::memset(buffer.data(), 0, buffer.size());
                        read = 0;
                        // WinINet reports the end of the body as a successful read of 0 bytes,
                        // which ends the loop, just as a failure or a close request does.
                        const bool ok = InetReadFile(request.get(), buffer.data(), chunk, &read);
                        if (ok) {
                            // A count larger than the request is clamped, so building piece cannot
                            // run past the data asked for.
                            if (read > chunk) read = chunk;
                            received += read;
                            const std::string piece(buffer.data(), read);
                            if (!temp.empty()) {
                                // A full disk ends the transfer: the rest
                                // could not be kept either.
                                if (read > 0 && !AppendFileText(temp, piece, 0)) {
                                    error = caption + " --- Unable to save " + temp + " (" +
                                            win::LastErrorText() + ")";
                                    writeFailed = true;
                                    // A zero count ends the loop after this pass.
                                    read = 0;
                                }
                            } else {
                                memory += piece;
                            }
                        } else {
                            // The reason is WinINet's last error text, or else the server's last
                            // response text; a failed read ends the loop.
                            read = 0;
                            error = caption + " --- Error downloading file";
                            std::string reason = win::LastErrorText();
                            if (reason.empty()) reason = LastResponseText();
                            if (!reason.empty()) error += " (" + reason + ")";
                        }
                        // The rate text is updated on every pass, failed ones included.
                        const std::string text = rate.Text(size, received, read);
                        if (ok && read > 0 && bar) bar->Step(text);
                    } while (read != 0 && !AbortRequested());
                }
                // An abort replaces whatever error a read or a write had set.
                if (AbortRequested()) error = "Download Aborted";
                // With an unknown length there is nothing to compare with, so whatever arrived
                // counts as complete.
                if (error.empty() && size != kUnknownContentLength) {
                    // A transfer that ended early (connection cut, a write
                    // that failed) is a failure, not an empty error.
                    const int64_t got = temp.empty() ? int64_t{received} : FileSizeByName(temp);
                    if (got != int64_t{size})
                        error = caption + " --- Error downloading file (received " +
                                std::to_string(got) + " of " + std::to_string(size) + " bytes)";
                }
                // Only a complete, unaborted file replaces the target.
                // In one step: a failed move keeps the earlier target.
                if (error.empty() && !target.empty() && FileSizeByName(temp) == int64_t{size}) {
                    if (!MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
                        error =
                            caption + " --- Error downloading file (" + win::LastErrorText() + ")";
                }
                // What a full disk left goes at once; a cut transfer's part
                // stays until the next download of the target removes it.
                if (writeFailed && temp != target) DeleteFileA(temp.c_str());
            }
        }
    }
    // Every failure is logged with the process id, whatever the caller does with error.
    if (!error.empty())
        ConsoleLine(std::to_string(GetCurrentProcessId()) +
                    " HTTP_DownloadFile_Incremental: " + error);
}
