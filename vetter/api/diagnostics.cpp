// Levelled debug output, the version printout and the WMI self-test.
#include "vetter/api/exports.h"
#include "vetter/api/debug_level.h"
#include "vetter/api/guard.h"
#include "vetter/environment/wmi_session.h"

#include "core/vetter/condition_data.h"
#include "core/vetter/executions.h"
#include "core/vetter/tables.h"

#include <cstdio>
#include <ctime>
#include <string>

using vetter::Guarded;

namespace vetter {
namespace {

const char kDebugFolder[] = "C:\\tmp\\";
const char kDebugFileName[] = "Dbg_Vetter.log";
const char kRuler[] =
    "/********************************************************************************/\n";
const char kClosingLine[] =
    "/*******************************  Ende   ****************************************/\n";

// Shared by OpenLog, Debug and CloseLog. It stays null while no log is open, and then Debug has no
// file route.
std::FILE* debugFile = nullptr;

// PrintDebug: the text on standard error or into file, as the debug level,
// the screen switch and the verbosity choose; false when it goes nowhere.
bool PrintLevelled(int level, const char* text, std::FILE* file) {
    // The route depends on the message level, the build's kDebugLevel, the screen switch,
    // VerboseLevel and whether a file is given.
    DebugRoute route =
        ChooseDebugRoute(level, kDebugLevel, PrintDebugOnScreen, VerboseLevel, file != nullptr);
    if (route == DebugRoute::None) return false;
    char buffer[4096];
    // Text longer than the 4096-byte buffer is cut to fit before printing.
    CopyCut(buffer, sizeof buffer, text);
    if (route == DebugRoute::Screen) {
        std::fprintf(stderr, "%s", buffer);
        // Flushed at once so screen output is not lost if the process ends early.
        std::fflush(stderr);
    } else {
        std::fputs(buffer, file);
    }
    return true;
}

bool Debug(const char* text) {
    // All header and closing lines are written at level 1. They reach the file only when the route
    // for level 1 picks it.
    return PrintLevelled(1, text, debugFile);
}

// One round of the self-test: open, query, print each object; false after a failure.
template <typename Each>
bool TestRound(const WmiMessages& messages, const wchar_t* wql, const char* queryFail,
               Each&& each) {
    // Each round opens its own session on ROOT\CIMV2 and reports open failures with its own
    // message set.
    WmiSession wmi;
    if (!wmi.Open(L"ROOT\\CIMV2", messages)) return false;
    win::ComPtr<IEnumWbemClassObject> items = wmi.Query(wql, queryFail);
    if (!items) return false;
    ForEachObject(items.get(), each);
    return true;
}

const WmiMessages kRoundOne = {
    "Failed to initialize COM library. Error code = 0x",
    "Failed to initialize security. Error code = 0x",
    "Failed to create IWbemLocator object. Error code = 0x",
    "Could not connect. Error code = 0x",
    "Could not set proxy blanket. Error code = 0x",
};
// Differs from kRoundOne only in the text of the locator message.
const WmiMessages kLaterRounds = {
    "Failed to initialize COM library. Error code = 0x",
    "Failed to initialize security. Error code = 0x",
    "Failed to create IWbemLocator object. Err code = 0x",
    "Could not connect. Error code = 0x",
    "Could not set proxy blanket. Error code = 0x",
};

FILE* OpenLog() {
    // No log file while debugging is off or output goes to the screen; the caller gets null.
    if (kDebugLevel == 0 || PrintDebugOnScreen) return nullptr;
    // An already open file is returned again without a second header.
    if (debugFile) return debugFile;
    char path[1024];
    std::snprintf(path, sizeof path, "%s\\%s", kDebugFolder, kDebugFileName);
    // Append mode keeps the lines of earlier sessions.
    debugFile = std::fopen(path, "a");
    if (!debugFile) return nullptr;
    std::time_t now = std::time(nullptr);
    char line[256];
    // ctime's text ends in a newline, so this line needs none of its own.
    std::snprintf(line, sizeof line, "\t\t\t\tOpening time: %s", std::ctime(&now));
    Debug(kRuler);
    Debug(line);
    Debug((std::string(kRuler) + "\n").c_str());
    return debugFile;
}

// 2 while the engine controls the file (mode 1), 1 for mode 0, else 0.
int CloseLog(int mode) {
    // Neither mode 1 under external control nor mode 0 closes the file. Every other mode closes
    // it.
    if (mode == 1 && ExternalDebugControl) return 2;
    if (mode == 0) return 1;
    // With no open file, the result is 0, as after a close.
    if (!debugFile) return 0;
    Debug((std::string("\n\n") + kRuler).c_str());
    Debug(kClosingLine);
    Debug((std::string(kRuler) + "\n").c_str());
    std::fclose(debugFile);
    // Reset so the next OpenLog opens and heads a fresh file.
    debugFile = nullptr;
    return 0;
}

void PrintVersion() {
    std::printf("\n%s version %d.%d.%d.%d\n", "Vetter", kVersionMajor, kVersionMinor, kVersionPatch,
                kVersionBuild);
    std::fflush(stdout);
}

// Processes, the system's name and the encryptable volumes; 0 when every
// round ran, 1 after the first that failed.
int WmiSelfTest() {
    // The rounds are chained with &&. After the first failure, later rounds are skipped and the
    // result is 1.
    bool ok = TestRound(kRoundOne, L"SELECT * FROM Win32_Process",
                        "Query for processes failed. Error code = 0x", [](IWbemClassObject* o) {
                            std::printf("Process Name : %s\n", WmiText(o, L"Name").c_str());
                        });
    ok = ok && TestRound(kLaterRounds, L"SELECT * FROM Win32_OperatingSystem",
                         "Query for operating system name failed. Error code = 0x",
                         [](IWbemClassObject* o) {
                             std::printf(" OS Name : \n\n%s\n", WmiText(o, L"Name").c_str());
                         });
    ok = ok &&
         TestRound(kLaterRounds, L"SELECT * FROM Win32_EncryptableVolume",
                   "Query for encryptable volume failed. Error code = 0x", [](IWbemClassObject* o) {
                       std::printf("Go\n\n Drive letter : \n\n%s\n",
                                   WmiText(o, L"DriveLetter").c_str());
                   });
    if (ok) std::printf("Hallo\n\n");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace
} // namespace vetter

// Each export runs its work through Guarded with the value it answers on failure: false, null, 0,
// nothing or 1.
bool PrintDebug(int level, char* text, FILE* file) {
    return Guarded(false, [&] { return vetter::PrintLevelled(level, text, file); });
}

FILE* OpenDebugFile() {
    return Guarded<FILE*>(nullptr, [] { return vetter::OpenLog(); });
}

int CloseDebugFile(int mode) {
    return Guarded(0, [&] { return vetter::CloseLog(mode); });
}

void PrintDLLVersion() {
    vetter::GuardedVoid([] { vetter::PrintVersion(); });
}

int OldTestFunction() {
    return Guarded(1, [] { return vetter::WmiSelfTest(); });
}
