// Telling a UTF-8 text from a Latin-1 one, for the texts that signing
// cleans as Latin-1.
//
// A caller may hand over a document already converted to UTF-8 (the
// result of ConvertUTF8). Read as Latin-1, each of its accented letters is
// two bytes that the cleaning throws away ("Ñandú" would become "and").
// A text counts as UTF-8 when it is well formed UTF-8 (RFC 3629: no
// overlong form, no surrogate, nothing past U+10FFFF) and holds at least
// one sequence of two bytes or more. Latin-1 text almost never is: it
// would need a letter from "Â" to "ô" followed straight by a C1 control
// code or one of the signs from "¡" to "¿" ("Ã©"), which names, addresses
// and amounts do not hold; a lone accented letter ("é" before "r") is
// malformed UTF-8 and keeps the text Latin-1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kex::cfe {

// The text in Latin-1 when it is UTF-8 by the rule above; a character past
// U+00FF, which Latin-1 cannot hold, is left out. std::nullopt for a text
// to be taken as Latin-1 (plain ASCII among them: the same in both).
std::optional<std::string> latin1FromUtf8Text(std::string_view text);

}  // namespace kex::cfe
