#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

// The shipped runtime throws the library's errors with its own helpers; the
// handlers in the programs print what() and must see the library's text.
namespace {

std::string WhatOf(void (*misuse)()) {
    try {
        misuse();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "nothing thrown";
}

} // namespace

TEST(ShippedRuntime, LibraryMisuseThrowsAnExceptionWithTheLibrarysText) {
    EXPECT_EQ(WhatOf([] { (void)std::string("abc").substr(5); }),
              "basic_string::substr: __pos (which is 5) > this->size() (which is 3)");
    EXPECT_EQ(WhatOf([] { (void)std::vector<int>(2).at(7); }),
              "vector::_M_range_check: __n (which is 7) >= this->size() (which is 2)");
    EXPECT_EQ(WhatOf([] {
                  std::string s;
                  s.reserve(s.max_size() + 1);
              }),
              "basic_string::_M_create");
}

// Code that catches a failed allocation by type must still see bad_alloc.
TEST(ShippedRuntime, AllocationFailuresKeepTheirTypes) {
    EXPECT_THROW(std::__throw_bad_alloc(), std::bad_alloc);
    EXPECT_THROW(std::__throw_bad_array_new_length(), std::bad_array_new_length);
}
