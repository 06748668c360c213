/*
 * Photographs the setup main window as it looks mid-extraction, and builds small packages carrying
 * a chosen language block. ShootMainWindow publishes its Run through g_run and runs the main
 * window with ShotFlow. The flow's Tick sends the first tick to OnFirstTick, which sets the status
 * text and progress, captures the window and destroys it, ending the run. LanguagePackage writes a
 * package file and reads it back, returning an empty TGFileInfo when the build fails.
 */
#include "tools/screenshots/mainwin_shot.h"

#include "core/lang/langstrings.h"
#include "core/package/byte_source.h"
#include "core/package/writer.h"
#include "stub/control/mainwin.h"
#include "stub/control/progress.h"
#include "stub/lang/langstrings.h"
#include "stub/ui/kmsgbox.h"
#include "stub/util/utils.h"
#include "tools/screenshots/capture.h"

namespace shots {
namespace {

constexpr char kClassName[] = "ScreenshotsMainWindow";
// Where the bars stand in the picture: 40 of 100 files, then three steps.
constexpr int kFileCount = 100;
// The first relay starts at 40 - 3 = 37, so the three steps that follow leave the picture at the
// 40 of 100 this describes.
constexpr int kFilesDone = 40;
constexpr int kSteps = 3;

struct Run {
    const package::TGFileInfo* package = nullptr;
    std::string path;
    bool captured = false;
};
Run* g_run = nullptr;

void OnFirstTick(HWND window) {
    // The timer is stopped first, so this capture and destroy happen once.
    mainwin::StopMainTimer();
    const package::TGFileInfo& pkg = *g_run->package;
    mainwin::ShowActivityBar(true);
    mainwin::SetStatusText(GetLangString(pkg, lang::kExtracting), LangFontName(pkg),
                           LangCharset(pkg), LangFontSize(pkg));
    ProgressRelay(0, 0, kFileCount, kFilesDone - kSteps, 1, "");
    for (int i = 0; i < kSteps; ++i)
        ProgressRelay(1, 0, 0, 0, 0, "");
    mainwin::ShowMainWindow(true);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Pumps messages for the settle time so the bars and text are painted before the capture.
    WaitPumping(0, static_cast<int>(kSettleMs));
    g_run->captured = CaptureWindow(window, g_run->path);
    DestroyWindow(window);
}

// Shows the window as a setup would during extraction, then photographs it.
class ShotFlow : public WindowFlow {
  public:
    void DelayFirstTick(int) override {}
    void Tick(HWND window) override { OnFirstTick(window); }
    LRESULT ControlMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    void WindowDestroyed() override {}
    void LoopEnded() override {}
};

} // namespace

bool ShootMainWindow(const package::TGFileInfo& package, const std::string& path) {
    Run run;
    run.package = &package;
    run.path = path;
    // OnFirstTick reaches the run only through this global; it is cleared before return so it
    // never points at the finished local.
    g_run = &run;
    ShotFlow flow;
    const bool ran = mainwin::RunMainWindow(kClassName, package, flow);
    g_run = nullptr;
    return ran && run.captured;
}

package::TGFileInfo LanguagePackage(const std::string& path, const std::string& languageBlock) {
    package::BuildOptions opt;
    // The smallest image the reader takes for an executable: "MZ", the PE
    // header at 256, bytes 248..255 free.
    opt.stubImage.assign(1024, '\0');
    opt.stubImage[0] = 'M';
    opt.stubImage[1] = 'Z';
    opt.stubImage[0x3D] = 0x01;
    opt.stubImage[256] = 'P';
    opt.stubImage[257] = 'E';
    opt.languageBlock = languageBlock;
    opt.parameterBlock = "|||||";
    opt.threads = 1;
    package::BuildResult result;
    std::string error;
    // On failure, an empty TGFileInfo is returned and the error text is dropped.
    if (!package::BuildPackage(opt, path, result, error)) return package::TGFileInfo();
    package::StdFileSource src(path);
    return package::TGFileInfo(src);
}

} // namespace shots
