/*
 * Stores each distinct text once and numbers the texts in order of first appearance. add probes
 * from a text's hash until it meets the same text or a free slot, and grow rebuilds the slots from
 * the stored texts.
 */
#include "report/shared_strings.h"

#include "base/error.h"

namespace kex::report {

std::uint64_t SharedStrings::hash(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h ^ (h >> 29);
}

void SharedStrings::grow() {
  std::vector<std::uint32_t> slots(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  // Slot counts start at 1024 and double, so they stay powers of two and the mask works as a
  // remainder.
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t i = 0; i < size(); ++i) {
    std::size_t p = hash(at(i)) & mask;
    while (slots[p] != 0) p = (p + 1) & mask;
    slots[p] = i + 1;
  }
  slots_ = std::move(slots);
}

std::uint32_t SharedStrings::add(std::string_view text) {
  ++references_;
  // Keeping at least half the slots free guarantees that probing ends.
  if ((size() + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t p = hash(text) & mask;
  while (slots_[p] != 0) {
    const std::uint32_t i = slots_[p] - 1;
    if (at(i) == text) return i;
    p = (p + 1) & mask;
  }
  if (arena_.size() + text.size() > UINT32_MAX) {
    throw Error(ErrorKind::kFormatLimit, "Demasiados textos distintos para un libro");
  }
  const auto index = static_cast<std::uint32_t>(size());
  arena_.append(text);
  offsets_.push_back(static_cast<std::uint32_t>(arena_.size()));
  slots_[p] = index + 1;
  return index;
}

std::size_t SharedStrings::memoryBytes() const {
  return arena_.capacity() + offsets_.capacity() * 4 + slots_.capacity() * 4;
}

}  // namespace kex::report
