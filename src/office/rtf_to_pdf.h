// xrtf2pdf: an RTF document turned into a PDF by the word processor, run
// headless (LibreOffice: soffice --headless --convert-to pdf).
//
// The word processor is the command of the setting WordProcessor (default
// "soffice", found on PATH); it runs with a user profile of its own in a
// fresh private folder, so a word processor the user has open is not
// disturbed, and is ended, with everything it started, when it has not
// finished within WordProcessorTimeout seconds (default 120).
#pragma once

#include <string>
#include <string_view>

namespace kex::util {

// The name (edge blanks removed) must pass ChkParms: end in ".rtf" in lower
// case and name an existing file (a bare name is taken in the working
// folder). The PDF goes to the temporary folder under the RTF's file name in
// lower case with ".pdf" for ".rtf"; a file there is replaced. Returns the
// PDF's path, or the empty text when nothing was converted: a name that
// fails the check (nothing is started then), a word processor that is
// missing, fails or does not finish in time (the reason on the status line;
// no PDF of an earlier conversion is left at the path).
std::string xrtf2pdf(std::string_view name);

}  // namespace kex::util
