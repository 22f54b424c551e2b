#include "cfe/objects/sdt_block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kex::cfe {
namespace {

struct Taken {
  unsigned char* block;
  std::size_t size;
};

// Every size the pool keeps and a few it passes on: blocks aligned, apart,
// and each keeping its own bytes while the others are written.
TEST(SdtBlockPoolTest, BlocksOfEverySizeAreAlignedAndApart) {
  std::vector<Taken> taken;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size = 1; size <= 300; ++size) {
      auto* b = static_cast<unsigned char*>(takeSdtBlock(size));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u) << size;
      std::memset(b, static_cast<int>(size & 0xff), size);
      taken.push_back({b, size});
    }
  }
  for (const Taken& t : taken) {
    for (std::size_t i = 0; i < t.size; ++i) ASSERT_EQ(t.block[i], t.size & 0xff) << t.size;
  }
  for (const Taken& t : taken) giveSdtBlock(t.block, t.size);
}

TEST(SdtBlockPoolTest, ObjectsLiveAndDieThroughThePool) {
  auto counted = makeSdtShared<std::vector<int>>(3, 7);
  std::weak_ptr<std::vector<int>> watch = counted;
  EXPECT_EQ(*counted, (std::vector<int>{7, 7, 7}));
  counted.reset();
  EXPECT_TRUE(watch.expired());
}

// Threads taking and giving blocks at once each get blocks of their own.
TEST(SdtBlockPoolTest, ThreadsTakeBlocksOfTheirOwn) {
  std::vector<std::thread> threads;
  std::vector<int> faults(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &faults] {
      for (int n = 0; n < 2000; ++n) {
        auto* b = static_cast<unsigned char*>(takeSdtBlock(40));
        std::memset(b, t, 40);
        std::this_thread::yield();
        for (int i = 0; i < 40; ++i) faults[t] += b[i] != t;
        giveSdtBlock(b, 40);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(faults, std::vector<int>(4, 0));
}

// Blocks made by one thread and freed by another go back whole: the next
// round's blocks, made in the freeing thread, hold their own bytes.
TEST(SdtBlockPoolTest, ObjectsMadeInOneThreadAreFreedInAnother) {
  for (int round = 0; round < 3; ++round) {
    std::vector<std::shared_ptr<std::string>> made;
    std::thread maker([&made, round] {
      for (int n = 0; n < 500; ++n)
        made.push_back(makeSdtShared<std::string>(std::to_string(round)));
    });
    maker.join();
    std::thread freer([&made] { made.clear(); });
    freer.join();
    std::vector<std::shared_ptr<std::string>> again;
    for (int n = 0; n < 500; ++n) again.push_back(makeSdtShared<std::string>(40, 'x'));
    for (const auto& s : again) ASSERT_EQ(*s, std::string(40, 'x'));
  }
}

}  // namespace
}  // namespace kex::cfe
