// The procedures of printing, the word processor's conversion and the
// questions to the user, by name.
#include <string>

#include "base/value.h"
#include "office/print_output.h"
#include "office/questions.h"
#include "office/rtf_to_pdf.h"
#include "runtime/failure_report.h"
#include "runtime/registry.h"
#include "runtime/value_text.h"

using kex::Value;
namespace util = kex::util;

namespace kex {

// Questions and printing.
KEX_PROCEDURE(askYN, "question C -> N", "Asks a yes-or-no question: 6 for Yes, 7 for No.") {
  return Value(askYN(args[0].text()));
}
KEX_PROCEDURE(askYNC, "question C -> N",
              "Asks a yes, no or cancel question: 6 for Yes, 7 for No, 2 for Cancel.") {
  // The answer's code goes back unchanged, so scripts compare it with 6, 7 or 2; every one of them
  // is nonzero and none can serve as a plain false.
  return Value(askYNC(args[0].text()));
}
KEX_PROCEDURE(xxprint, "value X -> L",
              "Prints the value's text on a printer chosen in the print dialog; false when the "
              "dialog is cancelled.") {
  // The argument may be of any type: valueText first turns it into its printed form, so a number
  // or a date needs no conversion by the caller.
  return Value(xxprint(valueText(args[0], ValueTextForm::kPrinted)));
}

}  // namespace kex

KEX_PROCEDURE(xrtf2pdf, "rtf X -> C",
              "Converts an existing \".rtf\" file to a PDF in the temporary folder with the word "
              "processor; the PDF's path, or \"\".") {
  // The parameter is declared X, so a value that is not text gets this far. It is reported and
  // answered with "", the same result as a failed conversion, which leaves the caller one case to
  // test.
  if (!args[0].isText()) {
    kex::reportFailure("xrtf2pdf: el nombre del documento no es un texto");
    return Value(std::string());
  }
  return Value(util::xrtf2pdf(args[0].text()));
}

KEX_PROCEDURE(outputfile, "[document C], [format C] -> N",
              "Sets the document name and format (\"RTF\" or the report format) of the next "
              "printout.") {
  // Returns the code of the format now set: 1 for RTF, 0 for the report format.
  return util::outputfile(args[0].text(), args[1].text());
}
