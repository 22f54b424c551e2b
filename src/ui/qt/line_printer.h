// Prints lines of text, as a listing, on a Qt printer.
#pragma once

#include <string>
#include <vector>

class QPrinter;

namespace kex::ui {

inline constexpr int kListingPointSize = 10;

// Draws the Latin-1 lines in a fixed-pitch font, top to bottom, starting a
// new page when one is full. False when the printer cannot be opened.
bool printTextLines(QPrinter& printer, const std::vector<std::string>& lines);

}  // namespace kex::ui
