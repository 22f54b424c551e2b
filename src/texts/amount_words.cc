#include "texts/amount_words.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace kex {
namespace {

// The word table; every word carries its trailing blank except "veinti",
// which the units word joins. Capitals are made as the words are appended.
struct Words {
  std::array<std::string_view, 10> hundreds;  // [1] is "ciento "
  std::string_view hundred_alone;             // "cien "
  std::array<std::string_view, 10> tens;      // [1] "diez ", [2] "veinte "
  std::string_view twenty_joined;             // "veinti"
  std::array<std::string_view, 10> units;     // [1] "uno "
  std::string_view one_before_connector;      // "un "
  std::array<std::string_view, 10> teens;     // [1] "once " ... [9] "diecinueve "
  std::string_view zero;
  std::string_view thousand, million, millions, billion, billions;
};

constexpr Words kWords = {
    {"", "ciento ", "doscientos ", "trescientos ", "cuatrocientos ", "quinientos ", "seiscientos ",
     "setecientos ", "ochocientos ", "novecientos "},
    "cien ",
    {"", "diez ", "veinte ", "treinta ", "cuarenta ", "cincuenta ", "sesenta ", "setenta ",
     "ochenta ", "noventa "},
    "veinti",
    {"", "uno ", "dos ", "tres ", "cuatro ", "cinco ", "seis ", "siete ", "ocho ", "nueve "},
    "un ",
    {"", "once ", "doce ", "trece ", "catorce ", "quince ", "dieciseis ", "diecisiete ",
     "dieciocho ", "diecinueve "},
    "cero ",
    "mil ",
    "millon, ",
    "millones, ",
    "billon, ",
    "billones, ",
};

// The connector after a tens word when units follow stays in lower case in
// both forms, as does the cents suffix.
constexpr std::string_view kAnd = "y ";
constexpr double kLimit = 1e15;

// Appends words in the chosen letter case (the words are plain ASCII).
struct Writer {
  std::string& out;
  bool upper;
  Writer& operator+=(std::string_view word) {
    const std::size_t from = out.size();
    out += word;
    if (upper) {
      for (std::size_t i = from; i < out.size(); ++i) {
        if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
      }
    }
    return *this;
  }
};

// The words of one group of three digits; `units_group` is group 1, where
// a lone 1 reads "uno" instead of "un".
void appendGroup(const Words& w, int group, bool units_group, bool whole_amount_zero, Writer& out) {
  const int c = group / 100, d = group / 10 % 10, u = group % 10;
  if (c == 1) {
    out += (d == 0 && u == 0) ? w.hundred_alone : w.hundreds[1];
  } else {
    out += w.hundreds[c];
  }
  if (d == 1) {
    if (u == 0) out += w.tens[1];
  } else if (d == 2) {
    out += u == 0 ? w.tens[2] : w.twenty_joined;
  } else if (d >= 3) {
    out += w.tens[d];
    if (u != 0) out.out += kAnd;
  }
  if (u == 0) {
    if (units_group && whole_amount_zero) out += w.zero;
  } else if (d == 1) {
    out += w.teens[u];
  } else if (u == 1) {
    out += units_group ? w.units[1] : w.one_before_connector;
  } else {
    out += w.units[u];
  }
}

// The word that follows group g (1 units ... 5 billions). The millions
// connector also stands when only the thousands of millions are written:
// 1000000000 is "un mil millones".
std::string_view connectorAfter(const Words& w, int g, const int (&groups)[6]) {
  switch (g) {
    case 5:
      if (groups[5] != 0) return groups[5] == 1 ? w.billion : w.billions;
      break;
    case 4:
    case 2:
      if (groups[g] != 0) return w.thousand;
      break;
    case 3:
      if (groups[3] != 0 || groups[4] != 0) return groups[3] == 1 ? w.million : w.millions;
      break;
    default:
      break;
  }
  return {};
}

}  // namespace

void amountInWords(double amount, LetterCase letter_case, std::string& out) {
  out.clear();
  if (!(amount >= 0 && amount < kLimit)) return;  // also rejects NaN
  const Words& w = kWords;
  Writer words{out, letter_case == LetterCase::kUpper};

  double whole = std::floor(amount);
  auto cents = static_cast<int>(std::round((amount - whole) * 100));
  if (cents >= 100) {  // x.995 and above: carry instead of writing 100/100
    whole += 1;
    cents = 0;
    if (whole >= kLimit) return;
  }
  auto integer = static_cast<std::int64_t>(whole);
  int groups[6];  // groups[1] units ... groups[5] billions
  for (int g = 1; g <= 5; ++g) {
    groups[g] = static_cast<int>(integer % 1000);
    integer /= 1000;
  }

  const bool zero = amount == 0;
  for (int g = 5; g >= 1; --g) {
    appendGroup(w, groups[g], g == 1, zero, words);
    words += connectorAfter(w, g, groups);
  }
  if (out.empty()) return;

  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += " con ";
  out += cents < 10 ? ' ' : static_cast<char>('0' + cents / 10);
  out += static_cast<char>('0' + cents % 10);
  out += "/100.";
}

std::string xLetra(double amount) {
  std::string out;
  amountInWords(amount, LetterCase::kLower, out);
  return out;
}

std::string xUpperLetter(double amount) {
  std::string out;
  amountInWords(amount, LetterCase::kUpper, out);
  return out;
}

}  // namespace kex
