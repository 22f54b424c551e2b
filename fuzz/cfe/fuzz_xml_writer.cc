// Any bytes as a sequence of writer calls (start, attribute, element, raw
// text, end, take), made through the data objects' XmlWriter and through
// libxml2's xmlTextWriter as the objects used it: the two texts must be the
// same bytes, the same calls refused, the same values noted for the
// control characters they lost.
#include <libxml/xmlwriter.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cfe/objects/xml_writer.h"

namespace {

// The input read as the calls' arguments; past its end every read is 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  unsigned byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string bytes(std::size_t n) {
    n = std::min(n, size_ - std::min(at_, size_));
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }
  // A name: up to 15 bytes of any value but 0 (a C string), or empty.
  std::string name() {
    std::string n = bytes(byte() % 16);
    for (char& c : n) {
      if (c == '\0') c = 'a';
    }
    return n;
  }
  // A value or a raw text of up to 1,023 bytes.
  std::string text() {
    const unsigned low = byte();
    return bytes((low | byte() << 8) % 1024);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// xmlTextWriter fed as the objects fed it: Latin-1 values converted to
// UTF-8 without the control characters XML 1.0 refuses, noted per value.
class Reference {
 public:
  Reference() : buffer_(xmlBufferCreate()), writer_(xmlNewTextWriterMemory(buffer_, 0)) {
    if (writer_ == nullptr) std::abort();
  }
  ~Reference() {
    xmlFreeTextWriter(writer_);
    xmlBufferFree(buffer_);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  bool startElement(const std::string& n) { return xmlTextWriterStartElement(writer_, x(n)) >= 0; }
  bool attribute(const std::string& n, std::string_view v) {
    return keepNoteIf(xmlTextWriterWriteAttribute(writer_, x(n), x(utf8(v, n))) >= 0);
  }
  bool element(const std::string& n, std::string_view v) {
    return keepNoteIf(xmlTextWriterWriteElement(writer_, x(n), x(utf8(v, n))) >= 0);
  }
  bool raw(const std::string& t) {
    if (t.empty()) return true;
    return xmlTextWriterWriteRawLen(writer_, x(t), static_cast<int>(t.size())) >= 0;
  }
  bool endElement() { return xmlTextWriterEndElement(writer_) >= 0; }
  std::string text() {
    if (xmlTextWriterFlush(writer_) < 0) std::abort();
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
                       static_cast<std::size_t>(xmlBufferLength(buffer_)));
  }
  std::vector<std::string> notes;

 private:
  static const xmlChar* x(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
  }
  // A refused call writes nothing, and notes nothing either.
  bool keepNoteIf(bool written) {
    if (!written && noted_) notes.pop_back();
    return written;
  }
  const std::string& utf8(std::string_view latin1, const std::string& owner) {
    scratch_.clear();
    noted_ = false;
    std::size_t dropped = 0;
    for (char ch : latin1) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') {
        ++dropped;
      } else if (c < 0x80) {
        scratch_ += ch;
      } else {
        scratch_ += static_cast<char>(0xC0 | (c >> 6));
        scratch_ += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    if (dropped > 0) {
      notes.push_back("se quitaron " + std::to_string(dropped) +
                      " caracteres de control del valor de " + owner);
      noted_ = true;
    }
    return scratch_;
  }

  xmlBufferPtr buffer_;
  xmlTextWriterPtr writer_;
  std::string scratch_;
  bool noted_ = false;
};

// Runs `call` on ours; true when it was not refused.
template <typename Call>
bool accepted(Call call) {
  try {
    call();
    return true;
  } catch (const kex::Error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  kex::cfe::XmlWriter ours;
  Reference theirs;
  std::string taken;
  while (!in.done()) {
    bool ours_ok = true;
    bool theirs_ok = true;
    switch (in.byte() % 6) {
      case 0: {
        const std::string n = in.name();
        ours_ok = accepted([&] { ours.startElement(n); });
        theirs_ok = theirs.startElement(n);
        break;
      }
      case 1: {
        const std::string n = in.name();
        const std::string v = in.text();
        ours_ok = accepted([&] { ours.attribute(n.c_str(), v); });
        theirs_ok = theirs.attribute(n, v);
        break;
      }
      case 2: {
        const std::string n = in.name();
        const std::string v = in.text();
        ours_ok = accepted([&] { ours.element(n, v); });
        theirs_ok = theirs.element(n, v);
        break;
      }
      case 3: {
        const std::string t = in.text();
        ours.raw(t);
        theirs_ok = theirs.raw(t);
        break;
      }
      case 4:
        ours_ok = accepted([&] { ours.endElement(); });
        theirs_ok = theirs.endElement();
        break;
      default:
        taken += ours.take();
    }
    if (ours_ok != theirs_ok) std::abort();
  }
  taken += ours.take();
  if (taken != theirs.text()) std::abort();
  if (ours.notes() != theirs.notes) std::abort();
  return 0;
}
