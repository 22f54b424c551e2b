// The index keys of the work table's rows, all in one buffer.
//
// A key is a few order-preserving bytes per row; a million rows of one
// string each would cost a heap block and a string header per row, more
// than the keys themselves. A key that changes to one no longer than it is
// rewritten in place (keys of fixed-width columns always are); a longer one
// goes to the end of the buffer and its old bytes stay unused until the
// next clear().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kex::worktable {

class IndexKeys {
 public:
  std::size_t size() const { return start_.size(); }
  std::string_view operator[](std::size_t row) const {
    return std::string_view(bytes_).substr(start_[row], length_[row]);
  }

  void clear() {
    bytes_.clear();
    start_.clear();
    length_.clear();
  }
  void reserve(std::size_t rows) {
    start_.reserve(rows);
    length_.reserve(rows);
  }

  // Appends the key of the next row: `write` appends its bytes to the string
  // it is given. When it throws, no key is added (its bytes so far stay
  // unused).
  template <class Write>
  void push(Write&& write) {
    const std::size_t at = bytes_.size();
    write(bytes_);
    start_.push_back(at);
    length_.push_back(static_cast<std::uint32_t>(bytes_.size() - at));
  }
  // Replaces a row's key.
  void assign(std::size_t row, std::string_view key) {
    if (key.size() > length_[row]) {
      start_[row] = bytes_.size();
      bytes_.append(key);
    } else {
      bytes_.replace(start_[row], key.size(), key);
    }
    length_[row] = static_cast<std::uint32_t>(key.size());
  }

  std::size_t memoryBytes() const {
    return bytes_.capacity() + start_.capacity() * sizeof(std::size_t) +
           length_.capacity() * sizeof(std::uint32_t);
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> start_;
  std::vector<std::uint32_t> length_;
};

}  // namespace kex::worktable
