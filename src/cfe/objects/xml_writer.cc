#include "cfe/objects/xml_writer.h"

#include <array>

#include "base/error.h"

namespace kex::cfe {

namespace {

[[noreturn]] void refuse(const char* what) {
  throw Error(ErrorKind::kIo, std::string("Error al escribir XML: ") + what);
}

// What a Latin-1 byte becomes in element text or in an attribute value.
enum class Escape : unsigned char {
  kCopy,       // ASCII written as it is
  kDrop,       // a control character XML 1.0 does not allow
  kEntity,     // a fixed reference (kEntityText)
  kTwoBytes,   // above ASCII in text: its two UTF-8 bytes
  kHexCharRef  // above ASCII in an attribute: &#xHH;
};

struct EscapeTable {
  std::array<Escape, 256> how{};
  std::array<std::string_view, 256> entity{};
};

// The references of xmlEncodeSpecialChars (text) and of libxml2's
// attribute serialiser (attributes), which also writes tab and line feed
// as references so that a reader's normalisation keeps them.
EscapeTable makeTable(bool attribute) {
  EscapeTable t;
  for (int c = 0; c < 256; ++c) {
    const bool allowed_control = c == '\t' || c == '\n' || c == '\r';
    t.how[c] = c < 0x20 && !allowed_control ? Escape::kDrop
               : c >= 0x80                  ? (attribute ? Escape::kHexCharRef : Escape::kTwoBytes)
                                            : Escape::kCopy;
  }
  const auto entity = [&t](unsigned char c, std::string_view text) {
    t.how[c] = Escape::kEntity;
    t.entity[c] = text;
  };
  entity('<', "&lt;");
  entity('>', "&gt;");
  entity('&', "&amp;");
  entity('"', "&quot;");
  entity('\r', "&#13;");
  if (attribute) {
    entity('\t', "&#9;");
    entity('\n', "&#10;");
  }
  return t;
}

const EscapeTable kText = makeTable(false);
const EscapeTable kAttribute = makeTable(true);

// Appends `latin1` escaped by `table`, runs of plain ASCII at once; returns
// the number of control characters dropped.
std::size_t appendEscaped(std::string& out, std::string_view latin1, const EscapeTable& table) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t dropped = 0;
  std::size_t run = 0;  // where the plain run not yet appended begins
  for (std::size_t i = 0; i < latin1.size(); ++i) {
    const auto c = static_cast<unsigned char>(latin1[i]);
    const Escape how = table.how[c];
    if (how == Escape::kCopy) continue;
    out.append(latin1.data() + run, i - run);
    run = i + 1;
    switch (how) {
      case Escape::kDrop:
        ++dropped;
        break;
      case Escape::kEntity:
        out += table.entity[c];
        break;
      case Escape::kTwoBytes: {
        const char utf8[2] = {static_cast<char>(0xC0 | (c >> 6)),
                              static_cast<char>(0x80 | (c & 0x3F))};
        out.append(utf8, 2);
        break;
      }
      case Escape::kHexCharRef: {
        const char ref[6] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 0xF], ';'};
        out.append(ref, 6);
        break;
      }
      case Escape::kCopy:
        break;
    }
  }
  out.append(latin1.data() + run, latin1.size() - run);
  return dropped;
}

}  // namespace

void XmlWriter::closeStartTag() {
  if (!start_tag_open_) return;
  out_ += '>';
  start_tag_open_ = false;
}

void XmlWriter::noteDropped(std::size_t dropped, std::string_view owner) {
  if (dropped == 0) return;
  note("se quitaron " + std::to_string(dropped) + " caracteres de control del valor de " +
       std::string(owner));
}

void XmlWriter::appendText(std::string_view latin1, std::string_view owner) {
  noteDropped(appendEscaped(out_, latin1, kText), owner);
}

void XmlWriter::appendAttributeValue(std::string_view latin1, std::string_view owner) {
  noteDropped(appendEscaped(out_, latin1, kAttribute), owner);
}

void XmlWriter::startElement(const std::string& name) {
  if (name.empty()) refuse("inicio de elemento");
  closeStartTag();
  out_ += '<';
  out_ += name;
  open_starts_.push_back(open_names_.size());
  open_names_ += name;
  start_tag_open_ = true;
}

void XmlWriter::attribute(const char* name, std::string_view latin1_value) {
  if (name == nullptr || *name == '\0' || !start_tag_open_) refuse("atributo");
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  appendAttributeValue(latin1_value, name);
  out_ += '"';
}

void XmlWriter::element(const std::string& name, std::string_view latin1_value) {
  if (name.empty()) refuse("elemento");
  closeStartTag();
  out_ += '<';
  out_ += name;
  out_ += '>';
  appendText(latin1_value, name);
  out_ += "</";
  out_ += name;
  out_ += '>';
}

void XmlWriter::raw(std::string_view utf8_xml) {
  if (utf8_xml.empty()) return;
  closeStartTag();
  out_ += utf8_xml;
}

void XmlWriter::endElement() {
  if (open_starts_.empty()) refuse("fin de elemento");
  const std::size_t start = open_starts_.back();
  if (start_tag_open_) {
    out_ += "/>";
    start_tag_open_ = false;
  } else {
    out_ += "</";
    out_.append(open_names_, start, std::string::npos);
    out_ += '>';
  }
  open_names_.resize(start);
  open_starts_.pop_back();
}

std::string XmlWriter::take() {
  std::string text = std::move(out_);
  out_.clear();
  return text;
}

}  // namespace kex::cfe
