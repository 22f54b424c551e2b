#include "table/accents.h"

namespace kex::table {

char baseLetter(char latin1) {
  // Latin-1 0xC0-0xFF, in order; '\0' where the byte is no letter (× ÷).
  static constexpr char kBase[] =
      "AAAAAAACEEEEIIII"    // C0: À Á Â Ã Ä Å Æ Ç È É Ê Ë Ì Í Î Ï
      "DNOOOOO\0OUUUUYTs"   // D0: Ð Ñ Ò Ó Ô Õ Ö × Ø Ù Ú Û Ü Ý Þ ß
      "aaaaaaaceeeeiiii"    // E0
      "dnooooo\0ouuuuyty";  // F0: ... ÷ ø ù ú û ü ý þ ÿ
  const auto b = static_cast<unsigned char>(latin1);
  if (b < 0xC0) return latin1;
  const char base = kBase[b - 0xC0];
  return base != '\0' ? base : latin1;
}

}  // namespace kex::table
