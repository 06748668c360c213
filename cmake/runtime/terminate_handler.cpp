// The shipped programs' std::terminate handler. The library's default one
// demangles the exception's type name and prints it to standard error, which
// a GUI program and a DLL have not; it brings a 46 KB demangler into each
// binary. Defining it here keeps the library's copy out of the link.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx
