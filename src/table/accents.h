// Accented Latin-1 letters and their base letters, for the places where a
// name or a character set has room for plain letters only.
#pragma once

namespace kex::table {

// The letter without its accent (á -> a, Ñ -> N, ç -> c, ü -> u; Æ -> A,
// ß -> s, Ø -> O, Þ -> T); any other byte as it is.
char baseLetter(char latin1);

}  // namespace kex::table
