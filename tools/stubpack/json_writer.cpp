/*
 * Builds indented JSON text in out_ through chained calls. first_ holds one flag per open object
 * or array. Each key and value first calls BeforeValue, which writes the comma and line break that
 * separate it from the previous member. Key sets afterKey_ so that the following value stays on
 * the key's line.
 */
#include "tools/stubpack/json_writer.h"

#include <cstdio>

namespace stubpack {

std::string JsonQuote(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            out += b;
        } else if (c >= 0x80) {
            // Latin-1 byte as UTF-8.
            out += char(0xC0 | (c >> 6));
            // Byte 0xE9 gives 0xC3 0xA9: its top two bits go into the lead byte and its low six
            // bits into the continuation byte.
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

void JsonWriter::Indent() {
    out_ += '\n';
    // Each open container adds two spaces of indentation.
    out_.append(first_.size() * 2, ' ');
}

void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (first_.empty()) return;
    if (!first_.back()) out_ += ',';
    first_.back() = false;
    Indent();
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    out_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::Close(char bracket) {
    bool empty = first_.back();
    first_.pop_back();
    // A container with nothing written closes on its own line, as {} or [], with no blank indented
    // line.
    if (!empty) Indent();
    out_ += bracket;
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    return Close('}');
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    return Close(']');
}

JsonWriter& JsonWriter::Key(const std::string& name) {
    BeforeValue();
    out_ += JsonQuote(name) + ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(const std::string& bytes) {
    BeforeValue();
    out_ += JsonQuote(bytes);
    return *this;
}

JsonWriter& JsonWriter::Number(uint64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
    return *this;
}

} // namespace stubpack
