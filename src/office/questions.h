// Yes/no questions and a one-off printout, through the user-interface port.
#pragma once

#include <string_view>

namespace kex {

// A message box with Yes and No, the question icon, No as the default
// button and the title "Confirmación de usuario"; 6 for Yes, 7 for No.
int askYN(std::string_view message);
// The same with Yes, No and Cancel (No the default); 6, 7 or 2.
int askYNC(std::string_view message);

// Lets the user choose a printer in the print dialog and prints the text
// there, each of its lines on a line of its own. Returns false when the
// user cancels the dialog; a printer that is not ready raises
// kex::Error(kPrinterNotReady) to the error handler. Each printout names
// its printer, so nothing stays redirected afterwards.
bool xxprint(std::string_view text);

}  // namespace kex
