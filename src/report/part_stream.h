// The bytes of one part of an OOXML package (ECMA-376 Part 2, Open
// Packaging Conventions), written as XML text.
//
// A part is built front to back. Small parts stay in memory; a part made
// with a spool file (a worksheet, the pivot cache records) keeps at most
// the buffer it fills in memory (and, once it deflates, the one its worker
// compresses and the one handed over next) and writes the rest to that
// file, so that a large table is never held a second time as XML. A part
// may also get a head written after its body (a worksheet's column widths
// are known only once its rows are written): the package reads head, body
// and tail in that order.
//
// A spooled part that outgrows its buffer is large: its body is deflated
// into the spool file as it is written (spool_deflater.h), at the level of
// large parts, and its head when it is finished; the package stores those
// bytes as they are.
//
// Texts handed to text() and attribute() are Latin-1 and come out as UTF-8
// with the XML escapes; characters XML 1.0 cannot carry (controls below 32
// other than TAB, LF, CR) are written in the _xHHHH_ form of ECMA-376 Part 1,
// 22.9.2.19 (ST_Xstring), and a literal "_x" that would read as such an
// escape gets its own "_x005F_" in front.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "report/spool_deflater.h"

namespace kex::report {

// The deflate level of large parts: they are mostly repeated markup, which
// even the fastest level packs about ten to one. Smaller parts get zlib's
// default.
inline constexpr int kLargePartLevel = 1;
inline constexpr int kSmallPartLevel = 6;

class PartStream {
 public:
  // An in-memory part.
  PartStream() = default;
  // A part that spills to `spool` (created, truncated) beyond one buffer;
  // failures are kex::Error(kIo).
  explicit PartStream(std::filesystem::path spool);
  ~PartStream();
  PartStream(PartStream&& other) noexcept;
  PartStream& operator=(PartStream&&) = delete;
  PartStream(const PartStream&) = delete;

  void raw(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kSpillAt) spill();
    buffer_.append(bytes);
  }
  void raw(char c) { buffer_.push_back(c); }
  // Escaped character data.
  void text(std::string_view latin1);
  // ` name="value"`, the value escaped.
  void attribute(std::string_view name, std::string_view latin1_value);
  void attribute(std::string_view name, long long value);
  // A number in the shortest form that reads back as the same double.
  void number(double value);
  void integer(long long value);

  // Text that becomes the front of the part, before the body (see above).
  std::string& head() { return head_; }
  const std::string& head() const { return head_; }

  // Flushes the body to the spool file (when there is one) and closes it;
  // the head is final from then on.
  void finish();
  bool spooled() const { return !spool_.empty(); }
  // Whether the spool file holds the deflated body (after finish()): then
  // the head is read deflated too, the two making one deflate stream.
  bool deflated() const { return deflated_; }
  const std::string& deflatedHead() const { return deflated_head_; }
  std::uint64_t deflatedSize() const { return deflated_head_.size() + deflated_size_; }
  // The CRC-32 of head and body, for a deflated part.
  std::uint32_t crc() const { return crc_; }
  const std::filesystem::path& spoolFile() const { return spool_; }
  // The body when not spooled (after finish()).
  const std::string& body() const { return buffer_; }
  // Bytes of head and body.
  std::uint64_t size() const { return head_.size() + spilled_ + buffer_.size(); }

  static constexpr std::size_t kSpillAt = 1 << 20;

 private:
  void spill();
  void writeSpool();

  std::string head_;
  std::string buffer_;
  std::filesystem::path spool_;
  int fd_ = -1;
  std::uint64_t spilled_ = 0;
  std::unique_ptr<SpoolDeflater> deflater_;  // from the first spill on
  bool deflated_ = false;
  std::string deflated_head_;
  std::uint64_t deflated_size_ = 0;  // of the body
  std::uint32_t crc_ = 0;
};

// The text escaped for XML character data or attribute values (Latin-1 in,
// UTF-8 out), as PartStream writes it.
void appendEscaped(std::string& out, std::string_view latin1);

}  // namespace kex::report
