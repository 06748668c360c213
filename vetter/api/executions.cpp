/*
 * Carries out the file executions and the console displays. These copy a text file, pick the
 * bx.arg matching the operating-system kind, extract bx.par and the release notes found by
 * pattern, and show text or help. ExtractFound serves both extractions: it trims the source
 * folder, resolves the target from a placeholder, the current directory and a default name, and
 * copies the first match. Every execution answers 0 for empty arguments. Copies made with
 * CopyFileA count as done whatever CopyFileA returns.
 */
#include "vetter/api/executions.h"

#include "vetter/api/console_writer.h"
#include "vetter/api/exports.h"
#include "vetter/api/guard.h"
#include "vetter/environment/os_kind.h"

#include "core/vetter/condition_data.h"
#include "core/vetter/executions.h"

#include "win/handles.h"

#include <cstdio>
#include <memory>
#include <string>
#include <windows.h>

namespace vetter {

namespace {

bool Empty(const char* s) {
    return !s || !*s;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string CurrentDirectory() {
    char dir[kPathSize] = {};
    DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
    // GetCurrentDirectoryA returns 0 on failure and the needed size when the buffer is too small.
    // Either case gives an empty string.
    return n > 0 && n < sizeof dir ? std::string(dir, n) : std::string();
}

std::string CleanedFolder(const char* folder) {
    std::string copy(folder);
    // TrimField works in place, so it gets a writable copy rather than the caller's text.
    std::string cleaned = TrimField(&copy[0]);
    // Cut to kPathSize - 1 characters, leaving room for a terminator.
    if (cleaned.size() >= kPathSize) cleaned.resize(kPathSize - 1);
    return cleaned;
}

int ExtractFound(const char* sourceFolder, const char* target, const char* placeholder,
                 const char* pattern, const char* defaultName) {
    if (Empty(sourceFolder)) return 0;
    std::string source = CleanedFolder(sourceFolder);
    std::string to =
        ExtractTarget(target ? target : "", placeholder, CurrentDirectory(), defaultName);
    std::string search = source + "\\" + pattern;
    char found[MAX_PATH + 1] = {};
    // Without a match, nothing is copied and the result is 0.
    if (!FindFirstName(search.c_str(), found)) return 0;
    std::string from = source + "\\" + found;
    CopyFileA(from.c_str(), to.c_str(), FALSE); // the copy's success is not reported
    return 1;
}

} // namespace

bool FindFirstName(const char* pattern, char* name) {
    WIN32_FIND_DATAA data;
    win::FindHandle find(FindFirstFileA(pattern, &data));
    if (!find) return false;
    // The found name is cut to kOutSize bytes.
    CopyCut(name, kOutSize, data.cFileName);
    return true;
}

int ExtractFile(const char* source, const char* target) {
    if (Empty(source) || Empty(target)) return 0;
    // Nothing copied is not a success: an unreadable source creates no target.
    FilePtr from(std::fopen(source, "r"));
    if (!from) return 0;
    // The target is created only after the source opened, so a failed read leaves no empty target.
    FilePtr to(std::fopen(target, "w"));
    if (!to) return 0;
    bool copied = CopyTextLines(from.get(), to.get());
    // Released before fclose so FilePtr does not close it again. A failed close, which can lose
    // buffered lines, counts as failure.
    bool closed = std::fclose(to.release()) == 0;
    return copied && closed ? 1 : 0;
}

int CreateBxArgFile(const char* targetFolder, const char* baseFolder) {
    if (Empty(targetFolder) || Empty(baseFolder)) return 0;
    std::string folder = BxArgFolder(targetFolder, baseFolder);
    // X64_bx.arg on 64-bit Windows, otherwise X86_bx.arg. Either is copied over bx.arg in the same
    // folder; FALSE lets the copy overwrite.
    std::string from = folder + (IsOsTypeX64() ? "X64_bx.arg" : "X86_bx.arg");
    std::string to = folder + "bx.arg";
    CopyFileA(from.c_str(), to.c_str(), FALSE); // the copy's success is not reported
    return 1;
}

int ExtractBxParFile(const char* sourceFolder, const char* target) {
    return ExtractFound(sourceFolder, target, "<TargetParFilePath>", "*#bx.par", "bx.par");
}

int ExtractReleaseNotes(const char* sourceFolder, const char* target) {
    return ExtractFound(sourceFolder, target, "<TargetReleaseNotesPath>", "rel_note.txt",
                        "rel_note.txt");
}

int DisplayString(const char* text) {
    if (Empty(text)) return 0;
    // The display may allocate a new console, titled for it.
    ConsoleWriter console(true, "KTV Usage");
    console.Write(text);
    return 1;
}

int ShowHelp(const char* program, const char* version) {
    if (Empty(program) || Empty(version)) return 0;
    // Help only attaches to an existing console; it never allocates one or sets a title.
    ConsoleWriter console(false, nullptr);
    for (const std::string& text : HelpTexts(program, version))
        console.Write(text.c_str());
    return 1;
}

} // namespace vetter

bool DLL_FindFirstFile(char* pattern, char* name) {
    // Null pointers answer false before any search.
    return vetter::Guarded(false,
                           [&] { return pattern && name && vetter::FindFirstName(pattern, name); });
}
