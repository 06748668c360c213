/*
 * Builds the texts of a setup run from plain inputs: the engine's command line and program path,
 * the free-space question and the arguments of a spanned relaunch. EngineCommandLine and
 * EngineProgramPath split the run entry the same way at the '*' marker. The command line is
 * cleaned with RemoveOption last, so the span options never reach the engine, whatever the
 * arguments held.
 */
#include "core/control/setupline.h"

#include "core/util/numbers.h"
#include "core/util/pathtext.h"
#include "core/util/text.h"

namespace setupline {

std::string ThreadTokenFor(uint32_t threadId) {
    // Thread id 1234 gives "_1234", which EngineCommandLine appends as " /TH_ID=_1234".
    return "_" + std::to_string(threadId);
}

std::string RemoveOption(const std::string& commandLine, const std::string& option) {
    if (option.empty()) return commandLine;
    const size_t at = commandLine.find(option);
    if (at == std::string::npos) return commandLine;
    // Removal stops at the next '/' after the option, so "a /SpanCdLvl=2 /X" becomes "a /X"; when
    // the option is last, the space before it stays.
    const size_t next = commandLine.find('/', at + option.size());
    std::string out = commandLine.substr(0, at);
    if (next != std::string::npos) out += commandLine.substr(next);
    return out;
}

std::string EngineProgramPath(const EngineCall& call) {
    const size_t star = call.runEntry.find(kRunMarker);
    const std::string program =
        star == std::string::npos ? call.runEntry : Trim(call.runEntry.substr(0, star));
    return PathSlashOf(call.targetFolder, true) + program;
}

std::string EngineCommandLine(const EngineCall& call) {
    std::string program = call.runEntry;
    std::string arguments = call.arguments;
    const size_t star = call.runEntry.find(kRunMarker);
    if (star != std::string::npos) {
        program = Trim(call.runEntry.substr(0, star));
        // Text after the marker follows the stub's own arguments: run entry "setup.exe * /q" with
        // arguments "/a" gives program "setup.exe" and arguments "/a /q".
        arguments = Trim(arguments + " " + Trim(call.runEntry.substr(star + 1)));
    }
    std::string line = PathSlashOf(call.targetFolder, true) + program;
    if (!arguments.empty()) line += " " + arguments;
    line += kThreadTokenOption + call.threadToken;
    // The whole line is searched, so an /OriginExe= already in the arguments, as
    // SpanRelaunchArguments puts there, is not added twice.
    if (line.find(kOriginExeOption) == std::string::npos)
        line += std::string(" ") + kOriginExeOption + "\"" + call.exePath + "\"";
    if (call.isAgent) line += kAutoUpdateProgOption;
    line = RemoveOption(line, kSpanLevelOption);
    return RemoveOption(line, kSpanFirstPartOption);
}

std::string MegabyteText(double bytes, char decimalSeparator) {
    if (bytes < 0) bytes = 0;
    const double mb = bytes / 1048576.0;
    // Only above 10 MB gets one decimal: 20971520 bytes is 20 MB with one decimal, exactly 10 MB
    // gets two, and 524288 bytes (0.5 MB) gets three.
    const int decimals = mb > 10 ? 1 : mb >= 1 ? 2 : 3;
    return FloatToFixed(mb, decimals, false, decimalSeparator);
}

std::string SpaceQuestion(const SpaceTexts& texts, bool alwaysAsk, const std::string& folder,
                          double required, double available, char decimalSeparator) {
    std::string message;
    if (alwaysAsk) message = texts.intro;
    // The short-space text replaces the intro when both apply, and equal sizes count as short.
    if (required >= available) message = texts.shortSpace;
    if (message.empty()) return message;
    const std::string drive =
        folder.empty() ? std::string() : std::string(1, UpperChar(folder[0])) + ":";
    message += texts.required + texts.available + texts.goOn;
    message = ReplaceText(message, "<DRIVE>", drive);
    message = ReplaceText(message, "<SPACE_REQ>", MegabyteText(required, decimalSeparator));
    return ReplaceText(message, "<SPACE_AVAIL>", MegabyteText(available, decimalSeparator));
}

std::string SpanRelaunchArguments(const std::string& ownArguments, const std::string& exePath) {
    return Trim(ownArguments + " " + kSpanLevelOption + "2 " + kSpanFirstPartOption + "\"" +
                exePath + ".001\" " + kOriginExeOption + "\"" + exePath + "\"");
}

} // namespace setupline
