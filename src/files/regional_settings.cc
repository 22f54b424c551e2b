#include "files/regional_settings.h"

#include <langinfo.h>
#include <locale.h>

#include "base/latin1.h"

namespace kex::util {
namespace {

// Separators of some locales that Latin-1 lacks, and the sign of Latin-1
// (in UTF-8) that looks like each.
std::string lookAlikes(std::string utf8) {
  static const struct {
    std::string_view from, to;
  } kMap[] = {
      {"\u2019", "'"},       // right single quotation mark (de_CH)
      {"\u202f", "\u00a0"},  // narrow no-break space (fr_FR)
      {"\u2009", " "},       // thin space
  };
  for (const auto& m : kMap) {
    for (std::size_t at; (at = utf8.find(m.from)) != std::string::npos;)
      utf8.replace(at, m.from.size(), m.to);
  }
  return utf8;
}

// The locale's text for an item in its own character set, as Latin-1.
std::string localeText(nl_item item, locale_t locale) {
  const char* text = nl_langinfo_l(item, locale);
  if (text == nullptr) return {};
  const char* codeset = nl_langinfo_l(CODESET, locale);
  const std::string_view set = codeset == nullptr ? "" : codeset;
  if (set == "UTF-8" || set == "utf8") return utf8ToLatin1(lookAlikes(text));
  return text;
}

}  // namespace

Separators regionalSettings() {
  Separators result;
  if (locale_t locale = ::newlocale(LC_MONETARY_MASK | LC_CTYPE_MASK, "", nullptr)) {
    result.decimal = localeText(MON_DECIMAL_POINT, locale);
    result.thousands = localeText(MON_THOUSANDS_SEP, locale);
    ::freelocale(locale);
  }
  if (result.decimal.empty()) result.decimal = ",";
  if (result.thousands.empty()) result.thousands = result.decimal == "." ? "," : ".";
  return result;
}

}  // namespace kex::util
