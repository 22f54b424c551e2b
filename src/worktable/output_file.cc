/*
 * Collects writes in one buffer ahead of the temporary file; commit() writes out the rest and then
 * puts the file in place.
 */
#include "worktable/output_file.h"

#include <cstring>

namespace kex::worktable {

OutputFile::OutputFile(std::filesystem::path destination)
    : destination_(std::move(destination)), temporary_(destination_) {
  buffer_.resize(kBufferSize);
}

OutputFile::~OutputFile() = default;

void OutputFile::writeOut(std::string_view bytes) { temporary_.write(bytes); }

void OutputFile::flush() {
  writeOut(std::string_view(buffer_.data(), used_));
  written_ += used_;
  used_ = 0;
}

void OutputFile::write(std::string_view bytes) {
  if (bytes.size() > buffer_.size() - used_) {
    flush();
    // A block as large as the buffer goes straight out; the flush before it keeps the bytes in
    // order.
    if (bytes.size() >= buffer_.size()) {
      writeOut(bytes);
      written_ += bytes.size();
      return;
    }
  }
  if (!bytes.empty()) std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

char* OutputFile::reserve(std::size_t n) {
  if (n > buffer_.size() - used_) flush();
  // Growth only happens after the flush above, since such an n exceeds the free space too, so no
  // pending bytes are involved.
  if (n > buffer_.size()) buffer_.resize(n);
  char* p = buffer_.data() + used_;
  used_ += n;
  return p;
}

void OutputFile::commit() {
  flush();
  temporary_.commit();
}

void writeWholeFile(const std::filesystem::path& destination, std::string_view bytes) {
  OutputFile out(destination);
  out.write(bytes);
  out.commit();
}

}  // namespace kex::worktable
