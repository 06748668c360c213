/*
 * Copies the running first-disk executable into this run's setup folder under kSpanCopyPrefix,
 * then starts the copy hidden. The copy's arguments come from the current command tail and this
 * executable's path. It returns true as soon as the copy has started, without waiting for it. On a
 * failed copy or start it traces the cause and returns false, deleting the copy when it could not
 * be started.
 */
#include "stub/setup/spanrelaunch.h"

#include "core/control/setupline.h"
#include "stub/setup/stubsetup.h"
#include "stub/ui/kdebug.h"
#include "stub/util/paths.h"
#include "stub/util/utils.h"
#include "win/handles.h"

#include <windows.h>

#include <vector>

bool SpanRelaunch() {
    const std::string pid = std::to_string(GetCurrentProcessId());
    const std::string exe = ExePath(false);
    const size_t cut = exe.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? exe : exe.substr(cut + 1);
    const std::string& folder = SetupFolder();
    if (folder.empty()) {
        ConsoleLine(pid + " ==== SpanRelaunch: no setup folder");
        return false;
    }
    // For example <setup folder>\\<kSpanCopyPrefix>setup.exe, the name SpanCopyFolder looks for in
    // the copy.
    const std::string copy = PathSlash(folder, true) + kSpanCopyPrefix + name;
    // FALSE: an existing copy of that name is overwritten.
    if (!CopyFileA(exe.c_str(), copy.c_str(), FALSE)) {
        ConsoleLine(pid + " ==== SpanRelaunch: cannot copy to " + copy + ": " +
                    win::LastErrorText());
        return false;
    }
    const std::string command = copy + " " + setupline::SpanRelaunchArguments(CommandTail(), exe);
    ConsoleLine(pid + " ==== SpanRelaunch >>" + command + "<<");
    // CreateProcessA may write into its command line, so a writable NUL-terminated copy is passed.
    std::vector<char> cl(command.begin(), command.end());
    cl.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    // Not WinExec: its wait for the copy's first idle moment would hold the
    // first disk's process while the copy extracts.
    if (!CreateProcessA(copy.c_str(), cl.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        ConsoleLine(pid + " ==== SpanRelaunch: cannot start the copy: " + win::LastErrorText());
        DeleteFileA(copy.c_str());
        return false;
    }
    // Held only until return; nothing here waits on the copy.
    win::Handle process(pi.hProcess), thread(pi.hThread);
    return true;
}
