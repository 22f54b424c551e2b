// The bytes a binary writer must produce, written field by field with a
// name each, so that a difference is reported by its offset and the field
// it falls in. Integers are little-endian; doubles are IEEE 754 binary64,
// least significant byte first, as the worksheet formats store them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kex::test {

class ExpectedBytes {
 public:
  ExpectedBytes& u8(std::string name, std::uint8_t v) {
    return field(std::move(name), std::string(1, static_cast<char>(v)));
  }
  ExpectedBytes& u16(std::string name, std::uint16_t v) { return le(std::move(name), v, 2); }
  ExpectedBytes& u32(std::string name, std::uint32_t v) { return le(std::move(name), v, 4); }
  ExpectedBytes& f64(std::string name, double v) {
    return le(std::move(name), std::bit_cast<std::uint64_t>(v), 8);
  }
  ExpectedBytes& bytes(std::string name, std::string_view b) {
    return field(std::move(name), std::string(b));
  }
  ExpectedBytes& zeros(std::string name, std::size_t n) {
    return field(std::move(name), std::string(n, '\0'));
  }
  // A record header of the BIFF and Lotus framing: type, then body length.
  ExpectedBytes& record(const std::string& name, std::uint16_t type, std::uint16_t length) {
    u16(name + " type", type);
    return u16(name + " length", length);
  }
  // Overwrites a uint32 already added (an offset known only later).
  void patchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }

  std::size_t size() const { return bytes_.size(); }
  const std::string& str() const { return bytes_; }

  // Empty when `actual` is these bytes; else the first differing offset,
  // the field there and both values in hex.
  std::string firstDifference(std::string_view actual) const {
    std::size_t at = 0;
    while (at < bytes_.size() && at < actual.size() && bytes_[at] == actual[at]) ++at;
    if (at == bytes_.size() && at == actual.size()) return {};
    if (at == bytes_.size()) {
      return "offset " + std::to_string(at) + ": " + std::to_string(actual.size() - at) +
             " bytes more than expected, from " + hex(actual.substr(at, 8));
    }
    const Field& f = fieldAt(at);
    const std::string_view want = std::string_view(bytes_).substr(f.at, f.size);
    const std::string_view got = f.at < actual.size() ? actual.substr(f.at, f.size) : "";
    return "offset " + std::to_string(at) + " (" + f.name + ", at " + std::to_string(f.at) +
           "): expected " + hex(want) + ", got " + (at < actual.size() ? hex(got) : "the end");
  }

 private:
  struct Field {
    std::string name;
    std::size_t at, size;
  };

  ExpectedBytes& le(std::string name, std::uint64_t v, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return field(std::move(name), std::move(b));
  }
  ExpectedBytes& field(std::string name, std::string b) {
    fields_.push_back(Field{std::move(name), bytes_.size(), b.size()});
    bytes_ += b;
    return *this;
  }
  const Field& fieldAt(std::size_t at) const {
    for (const Field& f : fields_) {
      if (at < f.at + f.size) return f;
    }
    return fields_.back();
  }
  static std::string hex(std::string_view b) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < b.size() && i < 16; ++i) {
      std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(b[i]));
      out += buf;
    }
    if (b.size() > 16) out += "...";
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out.empty() ? "nothing" : out;
  }

  std::string bytes_;
  std::vector<Field> fields_;
};

}  // namespace kex::test
