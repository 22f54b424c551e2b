// Text functions of the library: shortening with an ellipsis, left padding
// and word wrapping.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kex {

// The text without leading and trailing blanks; when longer than `length`,
// its first length - 3 characters and "..." if length is above 5, else its
// first `length` characters.
std::string truncx(std::string_view text, int length);

// The text padded on the left with `fill` to `length`; a longer text is
// kept whole rather than cut.
std::string xPadL(std::string_view text, int length, char fill = ' ');

// Splits the text into lines of at most `max` characters at blanks (space,
// tab, carriage return, line feed); a word longer than a line is cut. Line
// i goes into lines[i - 1]; the vector grows when it is too short and never
// shrinks, so elements past the result keep what they held. Returns the
// number of lines; a maximum below 1 gives 0 and leaves the lines alone.
int applyWordWrap(std::string_view text, int max, std::vector<std::string>& lines);

}  // namespace kex
