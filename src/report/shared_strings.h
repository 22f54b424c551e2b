// The shared string table (xl/sharedStrings.xml, ECMA-376 Part 1, 18.4):
// every distinct text of the workbook once, cells referring to it by index.
//
// The texts live in one byte arena with an open-addressing hash of their
// indexes, so a table of a million distinct texts costs their bytes plus
// about 16 bytes each, not a string object per text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kex::report {

class SharedStrings {
 public:
  // The index of a Latin-1 text, added when new.
  std::uint32_t add(std::string_view text);
  std::size_t size() const { return offsets_.size() - 1; }
  std::string_view at(std::uint32_t index) const {
    return {arena_.data() + offsets_[index], offsets_[index + 1] - offsets_[index]};
  }
  // How many cells referred to a text (the count attribute).
  std::uint64_t references() const { return references_; }
  std::size_t memoryBytes() const;

 private:
  void grow();
  static std::uint64_t hash(std::string_view s);

  std::string arena_;
  std::vector<std::uint32_t> offsets_{0};  // start of text i; one more at the end
  std::vector<std::uint32_t> slots_;       // index + 1, 0 for an empty slot
  std::uint64_t references_ = 0;
};

}  // namespace kex::report
