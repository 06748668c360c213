// The library's std::__throw_* helpers, which its string and container code
// calls on misuse. Its own copies build std::logic_error and kin, whose message
// is a copy-on-write string: 41 KB of a second string implementation in each
// binary. The shipped code catches these only as std::exception or (...), so
// one small type of our own with the same what() text behaves the same.
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

class LibraryError : public std::exception {
  public:
    explicit LibraryError(const char* text) { Append(text); }

    const char* what() const noexcept override { return text_; }

    // Appends as much of text as fits; the message stays terminated.
    void Append(const char* text) {
        while (*text && length_ + 1 < sizeof text_)
            text_[length_++] = *text++;
        text_[length_] = '\0';
    }

    void AppendNumber(size_t value) {
        char digits[24];
        char* p = digits + sizeof digits;
        *--p = '\0';
        do {
            *--p = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        Append(p);
    }

  private:
    char text_[512] = {};
    size_t length_ = 0;
};

} // namespace

namespace std {

void __throw_bad_exception() {
    throw bad_exception();
}
void __throw_bad_alloc() {
    throw bad_alloc();
}
void __throw_bad_array_new_length() {
    throw bad_array_new_length();
}
void __throw_bad_cast() {
    throw bad_cast();
}
void __throw_bad_typeid() {
    throw bad_typeid();
}
void __throw_logic_error(const char* text) {
    throw LibraryError(text);
}
void __throw_domain_error(const char* text) {
    throw LibraryError(text);
}
void __throw_invalid_argument(const char* text) {
    throw LibraryError(text);
}
void __throw_length_error(const char* text) {
    throw LibraryError(text);
}
void __throw_out_of_range(const char* text) {
    throw LibraryError(text);
}
void __throw_runtime_error(const char* text) {
    throw LibraryError(text);
}
void __throw_range_error(const char* text) {
    throw LibraryError(text);
}
void __throw_overflow_error(const char* text) {
    throw LibraryError(text);
}
void __throw_underflow_error(const char* text) {
    throw LibraryError(text);
}

// The library's format knows %s, %zu and %% only; so does this one.
void __throw_out_of_range_fmt(const char* format, ...) {
    LibraryError error("");
    va_list args;
    va_start(args, format);
    char one[2] = {};
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            error.Append(va_arg(args, const char*));
            ++p;
        } else if (p[0] == '%' && p[1] == 'z' && p[2] == 'u') {
            error.AppendNumber(va_arg(args, size_t));
            p += 2;
        } else if (p[0] == '%' && p[1] == '%') {
            error.Append("%");
            ++p;
        } else {
            one[0] = *p;
            error.Append(one);
        }
    }
    va_end(args);
    throw error;
}

} // namespace std
