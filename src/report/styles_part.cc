/*
 * Turns whole cell styles into small indexes and writes the tables behind them as the styles part.
 * add() splits a new style into font, border, fill and number format, gives each part its place in
 * its own table, and records the four places as one cell format. Tables only grow, so an index
 * handed out stays good until xml() writes them in the same order. The constructor must come first
 * in that sequence, since it claims index 0.
 */
#include "report/styles_part.h"

#include <cstdio>

#include "report/package_writer.h"
#include "report/part_stream.h"

namespace kex::report {

namespace {

// The number formats that SpreadsheetML defines without a numFmt element
// (ECMA-376 Part 1, 18.8.30).
const std::map<std::string, int>& builtInFormats() {
  static const std::map<std::string, int> formats = {{"General", 0}, {"0", 1},        {"0.00", 2},
                                                     {"#,##0", 3},   {"#,##0.00", 4}, {"0%", 9},
                                                     {"0.00%", 10},  {"@", 49}};
  return formats;
}

// The alpha byte FF makes the colour opaque, and the mask drops bits above 0xRRGGBB, so the text
// is eight digits and fits s with its end mark. 0x0000FF gives "FF0000FF".
std::string argb(Rgb c) {
  char s[9];
  std::snprintf(s, sizeof s, "FF%06X", c & 0xFFFFFFu);
  return s;
}

// Null stands for no line; borderSide() then writes an empty element.
const char* weightName(BorderWeight w) {
  switch (w) {
    case BorderWeight::kHairline:
      return "hair";
    case BorderWeight::kThin:
      return "thin";
    case BorderWeight::kMedium:
      return "medium";
    case BorderWeight::kThick:
      return "thick";
    case BorderWeight::kNone:
      break;
  }
  return nullptr;
}

void borderSide(std::string& out, const char* side, BorderWeight w) {
  const char* name = weightName(w);
  if (!name) {
    out += std::string("<") + side + "/>";
    return;
  }
  out +=
      std::string("<") + side + " style=\"" + name + "\"><color rgb=\"FF000000\"/></" + side + ">";
}

std::string number(double d) {
  char s[32];
  std::snprintf(s, sizeof s, "%g", d);
  return s;
}

}  // namespace

// Gives the item's position in the list, appending it if it is new. The size is taken before the
// append, so a third distinct item gets 2 and lands at list[2]; map and list must therefore grow
// together.
template <class T>
int StylesPart::indexOf(std::map<T, int>& map, std::vector<T>& list, const T& item) {
  auto [it, inserted] = map.emplace(item, static_cast<int>(list.size()));
  if (inserted) list.push_back(item);
  return it->second;
}

// The plain style takes index 0 in the fonts, borders and cell formats, which is what the fixed
// zeros in xml() refer to.
StylesPart::StylesPart() { add(CellStyle{}); }

int StylesPart::numberFormatId(const std::string& code) {
  if (code.empty()) return 0;
  if (auto it = builtInFormats().find(code); it != builtInFormats().end()) return it->second;
  // Counting up from 164 works because no code is ever removed: the first custom code gets 164,
  // the second 165.
  auto [it, inserted] =
      custom_formats_.emplace(code, 164 + static_cast<int>(custom_formats_.size()));
  return it->second;
}

int StylesPart::add(const CellStyle& style) {
  auto found = style_index_.find(style);
  if (found != style_index_.end()) return found->second;
  Xf xf;
  xf.font = indexOf(font_index_, fonts_, style.font);
  xf.border = indexOf(border_index_, borders_, style.border);
  // The two reserved fills shift the solid ones, so fills_[0] is fill 2. An unfilled style takes
  // fill 0 whatever its fill_color.
  xf.fill = style.filled ? 2 + indexOf(fill_index_, fills_, style.fill_color) : 0;
  xf.format = numberFormatId(style.number_format);
  xf.align = style.align;
  const int index = static_cast<int>(xfs_.size());
  // xfs_ and styles_ are appended together, so one index serves both.
  xfs_.push_back(xf);
  style_index_.emplace(style, index);
  styles_.push_back(style);
  return index;
}

// The schema fixes the order of these elements, from numFmts to cellStyles.
std::string StylesPart::xml() const {
  std::string out(ooxml::kXmlDeclaration);
  out += "<styleSheet xmlns=\"" + std::string(ooxml::kMain) + "\">";
  if (!custom_formats_.empty()) {
    out += "<numFmts count=\"" + std::to_string(custom_formats_.size()) + "\">";
    for (const auto& [code, id] : custom_formats_) {
      out += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"";
      appendEscaped(out, code);
      out += "\"/>";
    }
    out += "</numFmts>";
  }
  out += "<fonts count=\"" + std::to_string(fonts_.size()) + "\">";
  for (const FontStyle& f : fonts_) {
    out += "<font>";
    if (f.bold) out += "<b/>";
    if (f.italic) out += "<i/>";
    out += "<sz val=\"" + number(f.size) + "\"/><color rgb=\"" + argb(f.color) + "\"/><name val=\"";
    appendEscaped(out, f.name);
    out += "\"/><family val=\"2\"/></font>";
  }
  out += "</fonts>";
  // Fills 0 and 1 are reserved for "none" and "gray125" (18.8.21).
  out += "<fills count=\"" + std::to_string(2 + fills_.size()) +
         "\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill>";
  for (Rgb c : fills_) {
    // In a solid pattern the visible colour is the foreground one.
    out += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + argb(c) +
           "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
  }
  out += "</fills>";
  out += "<borders count=\"" + std::to_string(borders_.size()) + "\">";
  for (const BorderStyle& b : borders_) {
    out += "<border>";
    borderSide(out, "left", b.left);
    borderSide(out, "right", b.right);
    borderSide(out, "top", b.top);
    borderSide(out, "bottom", b.bottom);
    out += "<diagonal/></border>";
  }
  out += "</borders>";
  out +=
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
      "borderId=\"0\"/></cellStyleXfs>";
  out += "<cellXfs count=\"" + std::to_string(xfs_.size()) + "\">";
  for (const Xf& x : xfs_) {
    out += "<xf numFmtId=\"" + std::to_string(x.format) + "\" fontId=\"" + std::to_string(x.font) +
           "\" fillId=\"" + std::to_string(x.fill) + "\" borderId=\"" + std::to_string(x.border) +
           "\" xfId=\"0\"";
    // Index 0 equals the base format in cellStyleXfs, so only differences are marked as applied.
    if (x.format != 0) out += " applyNumberFormat=\"1\"";
    if (x.font != 0) out += " applyFont=\"1\"";
    if (x.fill != 0) out += " applyFill=\"1\"";
    if (x.border != 0) out += " applyBorder=\"1\"";
    // Indexed by HorizontalAlign, so both must keep the same order.
    static const char* kAlign[] = {nullptr, "left", "center", "right"};
    if (x.align != HorizontalAlign::kGeneral) {
      out += " applyAlignment=\"1\"><alignment horizontal=\"";
      out += kAlign[static_cast<int>(x.align)];
      out += "\"/></xf>";
    } else {
      out += "/>";
    }
  }
  out += "</cellXfs>";
  out +=
      "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
      "builtinId=\"0\"/></cellStyles>";
  out += "</styleSheet>";
  return out;
}

}  // namespace kex::report
