// The bytes of one part of an OOXML package (ECMA-376 Part 2, Open
// Packaging Conventions), written as XML text.
//
// A part is built front to back. Small parts stay in memory; a part made
// with a spool file (a worksheet, the pivot cache records) keeps at most
// one buffer in memory and writes the rest to that file, so that a large
// table is never held a second time as XML. A part may also get a head
// written after its body (a worksheet's column widths are known only once
// its rows are written): the package reads head, body and tail in that order.
//
// Texts handed to text() and attribute() are Latin-1 and come out as UTF-8
// with the XML escapes; characters XML 1.0 cannot carry (controls below 32
// other than TAB, LF, CR) are written in the _xHHHH_ form of ECMA-376 Part 1,
// 22.9.2.19 (ST_Xstring), and a literal "_x" that would read as such an
// escape gets its own "_x005F_" in front.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kex::report {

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

  // Flushes the body to the spool file (when there is one) and closes it.
  void finish();
  bool spooled() const { return !spool_.empty(); }
  const std::filesystem::path& spoolFile() const { return spool_; }
  // The body when not spooled (after finish()).
  const std::string& body() const { return buffer_; }
  // Bytes of head and body.
  std::uint64_t size() const { return head_.size() + spilled_ + buffer_.size(); }

  static constexpr std::size_t kSpillAt = 1 << 20;

 private:
  void spill();

  std::string head_;
  std::string buffer_;
  std::filesystem::path spool_;
  int fd_ = -1;
  std::uint64_t spilled_ = 0;
};

// The text escaped for XML character data or attribute values (Latin-1 in,
// UTF-8 out), as PartStream writes it.
void appendEscaped(std::string& out, std::string_view latin1);

}  // namespace kex::report
