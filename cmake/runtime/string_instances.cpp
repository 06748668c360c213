// The library's strings, instantiated in our own link-time-optimised code.
// The headers declare these instantiations extern, so every call goes to the
// library's precompiled copy, and the PE linker keeps all of that object
// (32 KB for char, 35 KB for wchar_t) because its frame table points at every
// function. Defined here, the link keeps only the members the program calls.
#include <string>

template class std::basic_string<char>;
template class std::basic_string<wchar_t>;
