/*
 * Owned keeps one handle of type H and closes it when it goes out of scope or is replaced; Traits
 * supplies the "absent" value, the validity test and the matching close call. Moves hand the
 * handle over through release, and every replacement goes through reset, which closes the old
 * handle first. The aliases at the end pair each handle kind with its traits.
 */
#pragma once
// One small owner per Win32 handle kind: closes on scope exit, moves, never copies.
#include <windows.h>

#include <utility>

namespace win {

template <typename H, typename Traits> class Owned {
  public:
    Owned() = default;
    explicit Owned(H h) : h_(h) {}
    ~Owned() { reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& o) noexcept : h_(o.release()) {}
    Owned& operator=(Owned&& o) noexcept {
        // Without the self check, moving into itself would close the handle it is about to keep.
        if (this != &o) reset(o.release());
        return *this;
    }

    H get() const { return h_; }
    explicit operator bool() const { return Traits::valid(h_); }
    // Leaves this owner empty without closing; the caller then closes the returned handle.
    H release() { return std::exchange(h_, Traits::none()); }
    void reset(H h = Traits::none()) {
        if (Traits::valid(h_)) Traits::close(h_);
        h_ = h;
    }
    // For APIs that return the handle through an out parameter.
    H* receive() {
        // Any handle already held is closed first, so filling the out parameter cannot leak it.
        reset();
        return &h_;
    }

  private:
    H h_ = Traits::none();
};

struct HandleTraits { // process, thread, event, mapping: NULL when absent
    static HANDLE none() { return nullptr; }
    // Both null and INVALID_HANDLE_VALUE count as absent, so CloseHandle is never called on
    // either.
    static bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { CloseHandle(h); }
};
// Only the empty value differs; validity and closing come from HandleTraits.
struct FileTraits : HandleTraits { // CreateFile: INVALID_HANDLE_VALUE when absent
    static HANDLE none() { return INVALID_HANDLE_VALUE; }
};
struct FindTraits {
    static HANDLE none() { return INVALID_HANDLE_VALUE; }
    static bool valid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void close(HANDLE h) { FindClose(h); }
};
struct RegKeyTraits {
    static HKEY none() { return nullptr; }
    static bool valid(HKEY h) { return h != nullptr; }
    static void close(HKEY h) { RegCloseKey(h); }
};
struct ModuleTraits {
    static HMODULE none() { return nullptr; }
    static bool valid(HMODULE h) { return h != nullptr; }
    static void close(HMODULE h) { FreeLibrary(h); }
};
struct GdiTraits {
    static HGDIOBJ none() { return nullptr; }
    static bool valid(HGDIOBJ h) { return h != nullptr; }
    static void close(HGDIOBJ h) { DeleteObject(h); }
};
struct LocalMemoryTraits { // memory the system allocated for the caller (LocalAlloc)
    static HLOCAL none() { return nullptr; }
    static bool valid(HLOCAL h) { return h != nullptr; }
    static void close(HLOCAL h) { LocalFree(h); }
};
// An atom of 0 is absent and is never passed to GlobalDeleteAtom.
struct GlobalAtomTraits {
    static ATOM none() { return 0; }
    static bool valid(ATOM a) { return a != 0; }
    static void close(ATOM a) { GlobalDeleteAtom(a); }
};

using Handle = Owned<HANDLE, HandleTraits>;
using File = Owned<HANDLE, FileTraits>;
using FindHandle = Owned<HANDLE, FindTraits>;
using RegKey = Owned<HKEY, RegKeyTraits>;
using Module = Owned<HMODULE, ModuleTraits>;
using GdiObject = Owned<HGDIOBJ, GdiTraits>;
using GlobalAtom = Owned<ATOM, GlobalAtomTraits>;
using LocalMemory = Owned<HLOCAL, LocalMemoryTraits>;

} // namespace win
