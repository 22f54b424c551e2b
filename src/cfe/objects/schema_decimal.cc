#include "cfe/objects/schema_decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/latin1.h"

namespace kex::cfe {

namespace {

constexpr int kDefaultFraction = 6;

// A decimal number as its digits and the place of the point: "12345" with
// point 3 is 123.45; the digits may be shorter than the point (1200 is
// "12" with point 4) or the point negative (0.005 is "5" with point -2).
struct DecimalText {
  bool negative = false;
  std::string digits;
  int point = 0;
};

// The shortest decimal that reads back as the double, from its scientific
// form d.ddde±x.
DecimalText shortestDecimal(double value) {
  char buf[64];
  auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
  std::string_view s(buf, static_cast<std::size_t>(end - buf));
  DecimalText d;
  if (s.front() == '-') {
    d.negative = true;
    s.remove_prefix(1);
  }
  const std::size_t e = s.find('e');
  for (char c : s.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  d.point = 1 + std::atoi(std::string(s.substr(e + 1)).c_str());
  return d;
}

// Rounds half away from zero to `fraction` digits after the point.
void roundTo(DecimalText& d, int fraction) {
  const int keep = d.point + fraction;  // digits kept
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits = "0";
    d.point = 1;
    return;
  }
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (!up) return;
  // Carry from the last digit kept; all nines become a one more place up.
  int i = keep - 1;
  for (; i >= 0; --i) {
    char& c = d.digits[static_cast<std::size_t>(i)];
    if (c != '9') {
      ++c;
      break;
    }
    c = '0';
  }
  if (i < 0) {
    d.digits.insert(d.digits.begin(), '1');
    ++d.point;
  }
}

// The text without exponent, trailing zeros of the fraction dropped.
std::string plainText(const DecimalText& d) {
  std::string all = d.digits;
  int point = d.point;
  if (point <= 0) {
    all.insert(0, static_cast<std::size_t>(1 - point), '0');
    point = 1;
  }
  if (point > static_cast<int>(all.size()))
    all.append(static_cast<std::size_t>(point) - all.size(), '0');
  std::string whole = all.substr(0, static_cast<std::size_t>(point));
  std::string fraction = all.substr(static_cast<std::size_t>(point));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  const std::size_t lead = whole.find_first_not_of('0');
  whole = lead == std::string::npos ? "0" : whole.substr(lead);
  const bool zero = whole == "0" && fraction.empty();
  std::string out = d.negative && !zero ? "-" : "";
  out += whole;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

int integerDigits(const std::string& text) {
  std::size_t start = text.front() == '-' ? 1 : 0;
  std::size_t point = text.find('.');
  if (point == std::string::npos) point = text.size();
  const int n = static_cast<int>(point - start);
  return text.compare(start, point - start, "0") == 0 ? 0 : n;
}

}  // namespace

Result<std::string> schemaDecimalText(double value, DecimalDigits digits) {
  if (!std::isfinite(value)) {
    using namespace kex::literals;
    std::string reason;
    reason += "el valor no es un número finito"_l1;
    return Status(FailureKind::kInvalid, reason);
  }
  if (value == 0) return std::string("0");
  DecimalText d = shortestDecimal(value);
  roundTo(d, digits.fraction < 0 ? kDefaultFraction : digits.fraction);
  std::string text = plainText(d);
  if (digits.total > 0) {
    const int allowed = digits.total - std::max(digits.fraction, 0);
    if (integerDigits(text) > allowed) {
      return Status(FailureKind::kInvalid, "el valor " + text + " no cabe en " +
                                               std::to_string(digits.total) + " cifras con " +
                                               std::to_string(std::max(digits.fraction, 0)) +
                                               " decimales");
    }
  }
  return text;
}

}  // namespace kex::cfe
