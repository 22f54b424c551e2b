// SdtBlockPool: the small heap blocks of the XML data objects (the objects
// and lists with their shared counts, their slot blocks, their long texts),
// taken from pages of blocks of one size each.
//
// A document's objects are tens of thousands of blocks of a few dozen bytes,
// and the general allocator adds a header to each and rounds it up to 16
// bytes, about a tenth of their memory. Here a block costs its size rounded
// up to 8 bytes. A freed block waits for the next one of its size; the pages
// stay with the process, as the allocator's own small blocks do. A block
// larger than the pool's sizes comes from the general allocator. The pool is
// shared by all threads.
//
// Under AddressSanitizer every block comes from the general allocator, so
// that a use after free or an overrun of one is still caught.
#pragma once

#include <cstddef>
#include <memory>

namespace kex::cfe {

// A block of `size` bytes aligned for any type up to 8-byte alignment.
[[nodiscard]] void* takeSdtBlock(std::size_t size);
// Gives back a block takeSdtBlock gave, with the same size.
void giveSdtBlock(void* block, std::size_t size) noexcept;

// An allocator over the pool, for std::allocate_shared and containers.
template <class T>
struct SdtAllocator {
  using value_type = T;
  static_assert(alignof(T) <= 8, "the pool's blocks are 8-byte aligned");

  SdtAllocator() = default;
  template <class U>
  SdtAllocator(const SdtAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(takeSdtBlock(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { giveSdtBlock(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const SdtAllocator<U>&) const noexcept {
    return true;
  }
};

// A new object of the data objects' kinds, in one pool block with its count.
template <class T, class... Args>
std::shared_ptr<T> makeSdtShared(Args&&... args) {
  return std::allocate_shared<T>(SdtAllocator<T>(), std::forward<Args>(args)...);
}

}  // namespace kex::cfe
