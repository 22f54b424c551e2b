// The body of a large part deflated (RFC 1951, raw, as a zip entry holds
// it) into its spool file while the part is still being written. A worker
// thread compresses one buffer while the writer fills the next, so that the
// writing of a large worksheet or pivot cache and its compression overlap,
// and the archive takes the compressed bytes as they are instead of reading
// the part back to deflate it then.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct z_stream_s;

namespace kex::report {

// The compressed body: the CRC-32 and size of its bytes before compression
// and its size after.
struct DeflatedBody {
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::uint64_t compressed_size = 0;
};

class SpoolDeflater {
 public:
  // Writes to the open file `fd` (named `spool` in messages) at `level`;
  // kex::Error(kIo) when zlib or the worker cannot start.
  SpoolDeflater(int fd, std::filesystem::path spool, int level);
  ~SpoolDeflater();
  SpoolDeflater(const SpoolDeflater&) = delete;
  SpoolDeflater& operator=(const SpoolDeflater&) = delete;

  // Hands `bytes` over to be compressed and gives back an empty buffer in
  // their place; waits while the worker still has the previous ones.
  // The worker's failure (kex::Error(kIo), or whatever else it met) is
  // thrown here or in finish(), as the worker met it.
  void push(std::string& bytes);
  // Compresses what is left, ends the stream and waits for the worker.
  [[nodiscard]] DeflatedBody finish();

 private:
  void work();
  void compress(const std::string& bytes, bool last);
  void writeOut(const unsigned char* bytes, std::size_t size);
  void throwIfFailed();

  int fd_;
  std::filesystem::path spool_;
  std::unique_ptr<z_stream_s> z_;
  std::vector<unsigned char> out_;
  DeflatedBody body_;

  // Shared with the worker, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string pending_;  // bytes handed over and not yet taken
  bool has_pending_ = false, finishing_ = false, stopping_ = false;
  std::exception_ptr failure_;  // what ended the worker, null while nothing did

  std::string taken_;  // the worker's buffer
  std::thread worker_;
};

// `head`, the front of a part whose body is deflated separately, as the
// deflate blocks that precede the body's: none of them final, the last one
// ending on a byte boundary (a sync flush), so that the body's blocks can
// follow as they are. Its CRC-32 goes to `crc`; the part's `spool` names it
// in a failure.
std::string deflateHead(std::string_view head, int level, std::uint32_t& crc,
                        const std::filesystem::path& spool);

}  // namespace kex::report
