// The writer of the data objects' XML: elements, attributes and texts
// written straight into one string, in one pass, Latin-1 in and UTF-8 out.
//
// The bytes are those libxml2's xmlTextWriter (a memory writer without
// indentation) gives for the same calls, so that a document written before
// reads and signs the same:
// - in element text "<", ">", "&", '"' and a carriage return are written
//   as &lt; &gt; &amp; &quot; &#13;, every other character as it is;
// - in an attribute (quoted with '"') also tab and line feed become
//   &#9; and &#10;, and every character above ASCII is a hexadecimal
//   character reference (&#xE9;), as libxml2 writes attributes of a
//   document with no encoding declared;
// - an element given a value, even an empty one, is written <a>v</a> or
//   <a></a>; one closed with nothing in it, <a/>.
// A call xmlTextWriter refuses (an empty name, an attribute once the
// element has content or with no element open, an end with none open)
// throws here and writes nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kex::cfe {

class XmlWriter {
 public:
  XmlWriter() = default;
  // `expected_bytes`: what the caller knows of the text's size, so that
  // the text is not moved as it grows.
  explicit XmlWriter(std::size_t expected_bytes) { out_.reserve(expected_bytes); }
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;

  // Names are ASCII; values Latin-1. A value's control characters that
  // XML 1.0 does not allow (all below blank but tab, line feed and carriage
  // return: a stray byte of a database field) are dropped, and a note says
  // which element lost them: written raw they would make the whole
  // document unreadable.
  void startElement(const std::string& name);
  void attribute(const char* name, std::string_view latin1_value);
  void element(const std::string& name, std::string_view latin1_value);
  // Text already written as UTF-8 XML, copied as it is.
  void raw(std::string_view utf8_xml);
  void endElement();
  // The text written so far (UTF-8), handed over without a copy; the
  // elements stay open and what is written next starts a new text.
  [[nodiscard]] std::string take();
  // What was left out of the text or changed in it, one reason each.
  void note(std::string reason) { notes_.push_back(std::move(reason)); }
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  // Ends the start tag still open ("<a" plus its attributes) with ">".
  void closeStartTag();
  void appendText(std::string_view latin1, std::string_view owner);
  void appendAttributeValue(std::string_view latin1, std::string_view owner);
  void noteDropped(std::size_t dropped, std::string_view owner);

  std::string out_;
  // The names of the open elements, one after another, and where each
  // begins: no allocation per element.
  std::string open_names_;
  std::vector<std::size_t> open_starts_;
  bool start_tag_open_ = false;
  std::vector<std::string> notes_;
};

}  // namespace kex::cfe
