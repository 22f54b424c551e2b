// The styles part (xl/styles.xml, ECMA-376 Part 1, 18.8): the fonts, fills,
// borders, number formats and cell formats that cells refer to by index.
//
// A CellStyle says everything a cell shows; add() gives its index among the
// cell formats (cellXfs), one index per distinct style, 0 being the plain
// default (Arial 10).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace kex::report {

// Line weights as the spreadsheet application numbers them: hairline 1,
// thin 2, medium 3, thick 4 (0: no line).
enum class BorderWeight : std::uint8_t {
  kNone = 0,
  kHairline = 1,
  kThin = 2,
  kMedium = 3,
  kThick = 4
};

enum class HorizontalAlign : std::uint8_t { kGeneral, kLeft, kCenter, kRight };

// A colour as RGB (0xRRGGBB).
using Rgb = std::uint32_t;
inline constexpr Rgb kBlack = 0x000000;
inline constexpr Rgb kWhite = 0xFFFFFF;

struct FontStyle {
  std::string name = "Arial";
  double size = 10;
  bool bold = false;
  bool italic = false;
  Rgb color = kBlack;
  auto key() const { return std::tie(name, size, bold, italic, color); }
  bool operator<(const FontStyle& o) const { return key() < o.key(); }
};

struct BorderStyle {
  BorderWeight top = BorderWeight::kNone;
  BorderWeight bottom = BorderWeight::kNone;
  BorderWeight left = BorderWeight::kNone;
  BorderWeight right = BorderWeight::kNone;
  auto key() const { return std::tie(top, bottom, left, right); }
  bool operator<(const BorderStyle& o) const { return key() < o.key(); }
};

struct CellStyle {
  FontStyle font;
  bool filled = false;  // a solid fill of fill_color
  Rgb fill_color = kWhite;
  BorderStyle border;
  HorizontalAlign align = HorizontalAlign::kGeneral;
  std::string number_format;  // the application's format code; "" is General
  auto key() const { return std::tie(font, filled, fill_color, border, align, number_format); }
  bool operator<(const CellStyle& o) const { return key() < o.key(); }
};

class StylesPart {
 public:
  StylesPart();
  // The cell format index of the style.
  int add(const CellStyle& style);
  // The number format id of a format code: the built-in ids for the codes
  // the application knows without a declaration ("0" 1, "0.00" 2, "#,##0"
  // 3, "#,##0.00" 4, ...), 164 and up for the others.
  int numberFormatId(const std::string& code);
  // The style of a cell format index.
  const CellStyle& style(int index) const { return styles_[static_cast<std::size_t>(index)]; }
  std::size_t size() const { return styles_.size(); }
  std::string xml() const;

 private:
  template <class T>
  static int indexOf(std::map<T, int>& map, std::vector<T>& list, const T& item);

  std::map<CellStyle, int> style_index_;
  std::vector<CellStyle> styles_;
  std::map<FontStyle, int> font_index_;
  std::vector<FontStyle> fonts_;
  std::map<BorderStyle, int> border_index_;
  std::vector<BorderStyle> borders_;
  std::map<Rgb, int> fill_index_;  // solid fills, after the two reserved ones
  std::vector<Rgb> fills_;
  std::map<std::string, int> custom_formats_;
  struct Xf {
    int font, fill, border, format;
    HorizontalAlign align;
  };
  std::vector<Xf> xfs_;
};

}  // namespace kex::report
