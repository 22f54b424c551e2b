// xrtf2pdf: an RTF document turned into a PDF by the word processor, run
// headless (LibreOffice: soffice --headless --convert-to pdf).
//
// The word processor is the command of the setting WordProcessor (default
// "soffice", found on PATH); it runs with a user profile and a temporary
// folder ($TMPDIR) of its own in a fresh private folder, removed after it,
// so a word processor the user has open is not disturbed and nothing of the
// run is left behind; it is ended, with everything it started, when it has
// not finished within WordProcessorTimeout seconds (default 120).
#pragma once

#include <string>
#include <string_view>

namespace kex::util {

// The name (edge blanks removed) is compared in lower case: it must end in
// ".rtf" in any case and name an existing file, found on the disk without
// regard to case (a bare name is taken in the working folder). The PDF goes
// to the temporary folder under the RTF's file name in lower case with
// ".pdf" for ".rtf" (Carta.RTF: carta.pdf); a file there is replaced.
// Returns the PDF's path, or the empty text when nothing was converted: a
// name that fails the check (nothing is started then), a word processor
// that is missing, fails or does not finish in time. The reason (the name
// refused, the program not found, its exit status, the time-out) is
// reported on the status line and kept for xLastError; no PDF of an earlier
// conversion is left at the path.
std::string xrtf2pdf(std::string_view name);

}  // namespace kex::util
