#pragma once
// A small JSON writer for `inspect --json`. Texts from a package are bytes:
// those above 0x7F are written as the characters U+0080..U+00FF, control
// characters escaped, so any package gives valid JSON.
#include <cstdint>
#include <string>
#include <vector>

namespace stubpack {

class JsonWriter {
  public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The name of the next member of an object.
    JsonWriter& Key(const std::string& name);
    JsonWriter& String(const std::string& bytes);
    JsonWriter& Number(uint64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    const std::string& Text() const { return out_; }

  private:
    void BeforeValue();
    JsonWriter& Close(char bracket);
    void Indent();
    std::string out_;
    std::vector<bool> first_; // per open container: nothing written in it yet
    bool afterKey_ = false;
};

std::string JsonQuote(const std::string& bytes);

} // namespace stubpack
