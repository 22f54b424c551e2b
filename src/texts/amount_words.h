// Amounts of money in Spanish words, as payment and sales documents print
// them: 2000000.50 is "dos millones, con 50/100.".
//
// The integer part is read in five groups of three digits (units,
// thousands, millions, thousands of millions, billions on the long scale);
// the cents follow as a fraction of one hundred, right-aligned in two
// characters. The words carry no accents, as the suite writes them.
//
// The domain is 0 <= amount < 10^15 with at most two decimals. Outside it
// (negative, too large, not a number) the result is the empty text; cents
// that round to 100 (x.995 and above) carry into the integer part.
#pragma once

#include <string>

namespace kex {

enum class LetterCase { kLower, kUpper };

// Appends the words of `amount` to `out` (cleared first); the fastest form
// for a caller that converts many amounts into one buffer.
void amountInWords(double amount, LetterCase letter_case, std::string& out);

// The words in lower case; an amount above 0 and below 1 gives "".
std::string xLetra(double amount);
// The words in capitals, except the connector "y " and the cents suffix
// " con ... /100.", which stay in lower case.
std::string xUpperLetter(double amount);

}  // namespace kex
