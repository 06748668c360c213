#include "stub/ui/kdebug.h"

#include <iostream>
#include <streambuf>

namespace {

// std::cout's device: unbuffered here, the channel keeps the buffer.
class ChannelStreamBuf : public std::streambuf {
  protected:
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            char c = traits_type::to_char_type(ch);
            ConsoleWrite(std::string(1, c));
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n > 0) ConsoleWrite(std::string(s, static_cast<std::size_t>(n)));
        return n;
    }
    int sync() override {
        ConsoleFlush();
        return 0;
    }
};

} // namespace

void RouteStdCoutToChannel() {
    // Never destroyed: the iostreams' own final flush may still write.
    static ChannelStreamBuf* device = new ChannelStreamBuf;
    std::cout.rdbuf(device);
}
