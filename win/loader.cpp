#include "win/loader.h"

namespace win {

FARPROC LoadProcAddress(const char* library, const char* entryPoint, HMODULE* module) {
    if (module != nullptr) *module = nullptr;
    if (library == nullptr || entryPoint == nullptr) return nullptr;
    HMODULE h = LoadLibraryA(library);
    if (reinterpret_cast<ULONG_PTR>(h) < 33) return nullptr;
    FARPROC p = GetProcAddress(h, entryPoint);
    if (module != nullptr) {
        if (p == nullptr) {
            FreeLibrary(h);
            return nullptr;
        }
        *module = h;
    }
    return p;
}

} // namespace win
