// Number functions of the library: rounding as the suite rounds, number
// texts, picture masks, the EAN-13 check digit and little-endian byte
// buffers.
//
// Numbers are IEEE 754 doubles and these functions compute with them as
// they are: 1.15 * 100 is just below 115, so xtrunc(1.15) is 1.14.
#pragma once

#include <string>
#include <string_view>

namespace kex {

// Rounds to `decimals` places, halves away from zero.
double roundHalfAway(double n, int decimals);

// Rounded to 4 decimals, halves away from zero.
double xround(double n);
// n * 100 with its fraction dropped toward zero, divided by 100.
double xtrunc(double n);

// The number with `decimals` places (rounded), without blanks; when decimals
// is not 0, trailing zeros go and so does a decimal point left last.
// A width too small for the number is widened rather than losing digits:
// the width only ever pads, and trimming removes that padding.
std::string strx(double n, int width = 10, int decimals = 0);

// The number laid out on a picture mask: "9" a digit position, "," a group
// separator, "." the decimal point; other characters are copied as they
// stand. Leading positions without a significant digit are blanks, a minus
// sign stands before the first digit, and a number that does not fit fills
// every digit position with "*". The result has the mask's length, with
// "." and "," exchanged (1234.5 on "999,999.99" is "  1.234,50").
// An empty mask gives the runtime's number text with its point made a comma.
std::string xtransform(double n, std::string_view mask);

// The EAN-13 (GS1 modulo 10) check digit of the digits; any other
// character counts as 0.
int xEAN13B(std::string_view digits);

// Bytes 1..4 as an unsigned 32-bit little-endian number; missing bytes
// count as 0.
double buf2dword(std::string_view buffer);
// Bytes 1..2 as an unsigned 16-bit little-endian number.
double buf2word(std::string_view buffer);

}  // namespace kex
