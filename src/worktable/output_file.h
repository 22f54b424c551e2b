// A file written whole or not at all.
//
// The bytes go to a temporary file in the destination folder (a
// kex::platform::TempFile: without a name until the commit, so that even a
// killed program leaves none); commit() flushes it and renames it over the
// destination, so a failure never leaves a half-written file and never
// destroys the previous one. Destroying an uncommitted OutputFile drops the
// temporary file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace kex::worktable {

class OutputFile {
 public:
  // Creates the temporary file; failures are kex::Error(kIo or
  // kAccessDenied).
  explicit OutputFile(std::filesystem::path destination);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Buffered writes.
  void write(std::string_view bytes);
  void put(char c) {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = c;
  }
  // A writable span of n bytes in the buffer, for writers that format in
  // place; it must be filled before the next call. The buffer grows for a
  // span larger than itself (a line of thousands of wide columns).
  char* reserve(std::size_t n);
  // Gives back the last n reserved bytes that were not filled.
  void unreserve(std::size_t n) { used_ -= n; }
  std::size_t size() const { return written_ + used_; }

  // Flushes, syncs and renames over the destination.
  void commit();

  static constexpr std::size_t kBufferSize = 1 << 20;

 private:
  void flush();
  void writeOut(std::string_view bytes);
  std::filesystem::path destination_;
  platform::TempFile temporary_;
  std::string buffer_;
  std::size_t used_ = 0;
  std::size_t written_ = 0;
};

// Writes bytes as a whole file, through OutputFile.
void writeWholeFile(const std::filesystem::path& destination, std::string_view bytes);

}  // namespace kex::worktable
