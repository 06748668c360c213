#pragma once
// Entry points looked up by name into a typed function pointer. Absence is a
// normal result (null); keep a result in a function-local static to look it
// up once.
#include "win/handles.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace win {

template <typename Fn> Fn AsFunction(FARPROC p) {
    Fn fn = nullptr;
    static_assert(sizeof(fn) == sizeof(p), "entry points are plain function pointers");
    std::memcpy(&fn, &p, sizeof fn);
    return fn;
}

// An entry point of a module that is already loaded; null when absent.
template <typename Fn> Fn ProcAddress(HMODULE module, const char* name) {
    return module ? AsFunction<Fn>(GetProcAddress(module, name)) : nullptr;
}

// Loads a DLL of the system folder by its name: never one from the program's
// folder, the current folder or PATH, where another user may have put a file
// of that name. Null when the system has none.
HMODULE LoadSystemLibrary(const char* name);
// The same for a DLL at an explicit full path.
HMODULE LoadLibraryAt(const std::string& path);
// The folder of the running program, with a trailing backslash.
std::string ProgramFolder();

// Loads `library` from the system folder and returns its entry point; with
// `module` null the library stays loaded, otherwise the caller owns it (null
// when the entry is absent).
FARPROC LoadProcAddress(const char* library, const char* entryPoint, HMODULE* module);

template <typename Fn> Fn LoadProc(const char* library, const char* entryPoint) {
    return AsFunction<Fn>(LoadProcAddress(library, entryPoint, nullptr));
}
template <typename Fn> Fn LoadProc(const char* library, const char* entryPoint, Module& module) {
    HMODULE h = nullptr;
    FARPROC p = LoadProcAddress(library, entryPoint, &h);
    module.reset(h);
    return AsFunction<Fn>(p);
}

} // namespace win
