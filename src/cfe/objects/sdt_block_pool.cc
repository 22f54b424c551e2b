#include "cfe/objects/sdt_block_pool.h"

#include <array>
#include <mutex>
#include <new>

namespace kex::cfe {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kStep = 8;
constexpr std::size_t kLargest = 256;     // larger blocks: the general allocator
constexpr std::size_t kPageBytes = 8192;  // small, so that a size little used holds little

// A freed block holds the next freed block of its size.
struct FreeBlock {
  FreeBlock* next;
};

// A page begins with the page taken before it, so that every page stays
// reachable from the pool (a leak check sees them held, not lost, though
// their blocks are known only by pointers into the page's middle).
struct Page {
  Page* previous;
};

static_assert(sizeof(Page) % kStep == 0, "a page's blocks stay 8-byte aligned");

struct SizeClass {
  FreeBlock* freed = nullptr;
  char* page_next = nullptr;  // the unused part of the newest page
  char* page_end = nullptr;
};

class Pool {
 public:
  void* take(std::size_t index) {
    std::lock_guard lock(mutex_);
    SizeClass& c = classes_[index];
    if (c.freed != nullptr) {
      FreeBlock* block = c.freed;
      c.freed = block->next;
      return block;
    }
    const std::size_t size = (index + 1) * kStep;
    if (c.page_next == nullptr || static_cast<std::size_t>(c.page_end - c.page_next) < size) {
      newPage(c);
    }
    void* block = c.page_next;
    c.page_next += size;
    return block;
  }

  void give(void* block, std::size_t index) noexcept {
    std::lock_guard lock(mutex_);
    SizeClass& c = classes_[index];
    c.freed = new (block) FreeBlock{c.freed};
  }

 private:
  void newPage(SizeClass& c) {
    char* bytes = static_cast<char*>(::operator new(kPageBytes));
    pages_ = new (bytes) Page{pages_};
    c.page_next = bytes + sizeof(Page);
    c.page_end = bytes + kPageBytes;
  }

  std::mutex mutex_;
  Page* pages_ = nullptr;
  std::array<SizeClass, kLargest / kStep> classes_{};
};

// Never destroyed: objects may be freed by other statics' destructors.
Pool& pool() {
  static Pool* const p = new Pool;
  return *p;
}

std::size_t classIndex(std::size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }

}  // namespace

void* takeSdtBlock(std::size_t size) {
  if (!kPooled || size > kLargest) return ::operator new(size);
  return pool().take(classIndex(size));
}

void giveSdtBlock(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (!kPooled || size > kLargest) {
    ::operator delete(block);
    return;
  }
  pool().give(block, classIndex(size));
}

}  // namespace kex::cfe
