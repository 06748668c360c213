/*
 * Runs a setup whose package is fetched rather than carried. WebSetupStart may first write an
 * update-agent copy of the running image into the setup folder. It then picks the source: the
 * stub's own folder when the named setup file sits there and the package does not demand a
 * download, otherwise the download block's source. WebSetup takes the local file or downloads it
 * into a fresh folder of this run, then checks the secret token and the publisher, and only then
 * hands the package to SetupRun. Errors collect in one string, so a failure skips every later step
 * except the cleanup and the message box.
 */
#include "stub/setup/websetup.h"

#include "core/control/setupline.h"
#include "core/lang/langstrings.h"
#include "core/package/byte_source.h"
#include "core/package/tgfileinfo.h"
#include "core/package/trailer.h"
#include "core/util/numbers.h"
#include "core/util/text.h"
#include "stub/control/mainwin.h"
#include "stub/control/progress.h"
#include "stub/lang/langstrings.h"
#include "stub/net/commutils.h"
#include "stub/net/inethttp.h"
#include "stub/net/progbar.h"
#include "stub/package/win_file_source.h"
#include "stub/setup/stubsetup.h"
#include "stub/trust/publisher.h"
#include "stub/ui/kdebug.h"
#include "stub/ui/kmsgbox.h"
#include "stub/util/files.h"
#include "stub/util/owned_folder.h"
#include "stub/util/paths.h"
#include "stub/util/utils.h"
#include "win/errors.h"
#include "win/fs.h"
#include "win/handles.h"

#include <windows.h>

#include <memory>

namespace {

// More than this after the end pointer is package data, not a signature.
constexpr size_t kSignatureLimit = 10000;
// The downloaded package's folder: the setup folder's name with this added.
constexpr char kDownloadFolderSuffix[] = "_DL";
// Offset from the end of the byte that marks an update agent (trailer byte 69).
constexpr size_t kAgentByteFromEnd = 5;
// Error value for a declined download question: it stops the later steps like any error, but it is
// the one error that shows no message box.
constexpr char kDeclined[] = "!";
constexpr char kBadToken[] = "Bad Secret Token!";
// Passed to ProgressRelay with kProgressStart once the download step is over.
constexpr int kResetBarsMaximum = 10;

// One progress bar for the process, made on first use and forwarding its updates to ProgressRelay;
// the downloader draws into it.
TProgBar& WebProgBar() {
    static TProgBar bar(ProgressRelay);
    return bar;
}

// Writes the agent copy of the running executable to path with the executable's last-write time.
// The image is reshaped by WebAgentCopyImage before the write. Returns false on an empty read, a
// failed write, or when the times cannot be read or set; in that last case the file already exists
// with a new time.
bool WriteAgentCopy(const std::string& path) {
    const std::string exe = ExePath(false);
    const std::string image = ReadFilePart(exe, 0, 0);
    if (image.empty()) return false;
    if (!WriteFileText(path, WebAgentCopyImage(image), 0, false, nullptr)) return false;
    WIN32_FILE_ATTRIBUTE_DATA attr{};
    if (!GetFileAttributesExA(exe.c_str(), GetFileExInfoStandard, &attr)) return false;
    win::File file(
        CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // Null creation and access times leave those unchanged, so only the last-write time is copied.
    return file && SetFileTime(file.get(), nullptr, nullptr, &attr.ftLastWriteTime);
}

} // namespace

// Cuts the image at the end pointer only when the pointer lies inside the image and fewer than
// kSignatureLimit bytes follow it. For example, a 500000-byte image with end 498000 leaves 2000
// bytes, which are dropped as a signature. With end 480000, 20000 bytes follow and the image stays
// whole.
std::string WebAgentCopyImage(std::string image) {
    package::MemorySource src(image);
    const uint64_t end = package::ReadPackageEndPointer(src);
    // No end pointer (0) means nothing is known to follow the package.
    if (end > 0 && end < image.size() && image.size() - end < kSignatureLimit)
        image.resize(size_t(end));
    // Set after the cut, so the mark counts from the new end; images of kAgentByteFromEnd bytes or
    // fewer stay unmarked.
    if (image.size() > kAgentByteFromEnd) image[image.size() - kAgentByteFromEnd] = 1;
    return image;
}

void WebSetupStart(RunState& run, const std::string& agentCopyName) {
    const package::TGFileInfo& self = run.package;
    std::string source = self.DownloadSource();
    // The copy is written only with a name and an existing setup folder; a failed write is logged
    // and setup goes on.
    if (!agentCopyName.empty() && !SetupFolder().empty()) {
        const std::string copy = PathSlash(SetupFolder(), true) + agentCopyName;
        if (!WriteAgentCopy(copy))
            ConsoleLine(win::ProcessIdText() + " ==== agent copy not written: " + copy + " " +
                        win::LastErrorText());
    }
    // A file of that name beside the stub switches the source to the stub's folder, where WebSetup
    // then finds it as source plus fileName and skips the download.
    const std::string fileName = self.SetupFileName();
    if (!self.AlwaysDownload() && !fileName.empty() && win::FileExists(ExeDir(true) + fileName))
        source = ExeDir(false);
    WebSetup(run, SetupFolder(), source, fileName);
}

void WebSetup(RunState& run, const std::string& targetFolder, const std::string& source,
              const std::string& fileName) {
    const package::TGFileInfo& self = run.package;
    const std::string buttons = GetLangString(self, lang::kButtons);
    const int charset = LangCharset(self);
    std::string error;
    bool deleteAfter = false;
    std::string downloadFolder;
    // The two forms of the same package name; local is tried first, url only when local is not a
    // file.
    const std::string local = PathSlash(source, true) + fileName;
    const std::string url = source + "/" + fileName;
    // Hidden comes from /hide on the command line or from the package; hidden runs skip the size
    // question and give the download no owner window.
    const bool hidden = HasCmdWord("/hide") || self.RunHidden();
    std::string package;

    if (!fileName.empty() && win::FileExists(local)) {
        package = local;
    } else {
        mainwin::SetStatusText(GetLangString(self, lang::kDownloading), LangFontName(self), charset,
                               LangFontSize(self));
        // The declared size goes through TextToInt64 with 0 as the fallback and appears in
        // megabytes in place of <SIZE>, with the locale's decimal separator.
        if (self.AskBeforeDownload() && !hidden) {
            const double size = double(TextToInt64(self.SetupFileSize(), 0));
            std::string text = GetLangString(self, lang::kDownloadQuestion);
            text = ReplaceText(text, "<SIZE>",
                               setupline::MegabyteText(size, LocaleDecimalSeparator()));
            if (!ConfirmYesNo(0, text, GetLangString(self, lang::kConfirm), 0, charset, buttons))
                error = kDeclined;
        }
        std::string reason;
        // A failed check overwrites any earlier error text and appends the reason after two
        // paragraph marks.
        if (!CheckInternetConnection(reason)) {
            error = GetLangString(self, lang::kNoConnection);
            if (!reason.empty()) error += "<P><P>" + reason;
        }
        // A close that came during the question or the connection check
        // still counts: the downloader reads the same request.
        // The package lands in a folder of this run, beside the setup folder:
        // in the temporary folder itself, another process of the user could
        // swap it between the checks below and the extraction.
        if (error.empty()) {
            // The download folder is the setup folder's name plus the suffix; with no target
            // folder, or when the folder cannot be made, nothing is downloaded.
            if (!targetFolder.empty())
                downloadFolder = CreateOwnedFolder(targetFolder + kDownloadFolderSuffix);
            if (downloadFolder.empty())
                error = url +
                        " --- Error downloading file (no folder for it: " + win::LastErrorText() +
                        ")";
        }
        package = PathSlash(downloadFolder, true) + fileName;
        HWND owner = hidden ? nullptr : mainwin::MainWindow();
        TProgBar& bar = WebProgBar();
        if (error.empty()) {
            // A file of that name left from an earlier run must not pass for
            // this download when the transfer produces none.
            DeleteFileA(package.c_str());
            std::string memory;
            // The downloader reports failure through error; a reported success that leaves no file
            // is turned into an error as well.
            HTTP_DownloadFile_Incremental(owner, url, package, memory, &bar, error);
            if (error.empty() && !win::FileExists(package))
                error = url + " --- Error downloading file (no file received)";
        }
        // Only a downloaded package is deleted at the end; a package found beside the stub stays.
        if (error.empty()) deleteAfter = true;
        // The progress reset and the two pauses around it run whether or not the download
        // succeeded.
        WaitPumping(0, 300);
        ProgressRelay(kProgressStart, 0, kResetBarsMaximum, 0, 1, "");
        WaitPumping(0, 700);
    }

    if (error.empty()) {
        // The downloaded package's token must match this stub's; on a mismatch ErrorPageMessage is
        // given kBadToken and the error string.
        const package::TGFileInfo pkg = package::ReadPackageInfo(package);
        if (!pkg.SameDownloadToken(self)) ErrorPageMessage(package, "", url, kBadToken, error);
    }
    if (error.empty()) {
        // Runs only after the token matched; the verdict's reason is logged whether it allows or
        // refuses.
        const trust::Verdict verdict = trust::CheckPublisher(package);
        ConsoleLine(win::ProcessIdText() + " ==== Publisher check: " + verdict.reason);
        if (!verdict.allowed) error = GetLangString(self, lang::kUntrustedPackage);
    }
    if (error.empty()) {
        // A web setup writes no agent copy and has no shortcut step; the engine's exit code goes
        // straight into run.exitCode.
        SetupRequest request;
        request.targetFolder = targetFolder;
        request.packageFile = package;
        request.foreground = !hidden;
        request.arguments = CommandTail();
        request.byAgent = run.isAgent;
        SetupRun(request, NoShortcutStep(), run.exitCode);
    }
    // Cleanup comes on every path: first the downloaded file, then its whole folder.
    if (deleteAfter) DeleteFileA(package.c_str());
    if (!downloadFolder.empty()) DeleteTree(downloadFolder, true, nullptr);
    // Every error except kDeclined is logged and shown.
    if (!error.empty() && error != kDeclined) {
        ConsoleLine(win::ProcessIdText() + " ==== WebSetup: " + error);
        ErrorMsg(0, error, GetLangString(self, lang::kError), charset, buttons);
    }
}
