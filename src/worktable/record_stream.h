// A little-endian record stream: type (uint16), body length (uint16), body.
// BIFF (Excel) and the Lotus worksheet files share this framing.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kex::worktable {

class RecordStream {
 public:
  // Starts a record; its length is filled in by end(). Each value is
  // appended whole (a record's head is one append): byte by byte, the
  // appends cost more than the rest of a sheet's cells.
  void begin(std::uint16_t type) {
    length_at_ = bytes_.size() + 2;
    head(type, 0);
  }
  void end() {
    const auto n = static_cast<std::uint16_t>(bytes_.size() - length_at_ - 2);
    bytes_[length_at_] = static_cast<char>(n & 0xFF);
    bytes_[length_at_ + 1] = static_cast<char>(n >> 8);
  }
  // A record with an empty body.
  void empty(std::uint16_t type) { head(type, 0); }

  void u8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void u16(std::uint16_t v) { littleEndian(v, 2); }
  void u32(std::uint32_t v) { littleEndian(v, 4); }
  void f64(double v) { littleEndian(std::bit_cast<std::uint64_t>(v), 8); }
  void raw(std::string_view s) { bytes_.append(s); }
  // A byte string with an 8-bit length (cut to 255 bytes).
  void str8(std::string_view s) {
    if (s.size() > 255) s = s.substr(0, 255);
    u8(static_cast<std::uint8_t>(s.size()));
    raw(s);
  }
  // A byte string with a 16-bit length.
  void str16(std::string_view s) {
    u16(static_cast<std::uint16_t>(s.size()));
    raw(s);
  }

  std::size_t size() const { return bytes_.size(); }
  void patchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  std::string& bytes() { return bytes_; }
  void reserve(std::size_t n) { bytes_.reserve(n); }

 private:
  // The low `count` bytes of v, least significant first, in one append.
  void littleEndian(std::uint64_t v, int count) {
    char b[8];
    for (int i = 0; i < count; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    bytes_.append(b, static_cast<std::size_t>(count));
  }
  void head(std::uint16_t type, std::uint16_t length) {
    littleEndian(type | (std::uint32_t{length} << 16), 4);
  }

  std::string bytes_;
  std::size_t length_at_ = 0;
};

}  // namespace kex::worktable
