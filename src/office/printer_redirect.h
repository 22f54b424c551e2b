// Printer redirection: raw text (control codes for a character printer, for
// one) sent to a chosen printer's port, past every driver and filter.
//
// xPrint(name) sends all later printer output, what lpr writes, to the port
// of the CUPS queue of that name (the whole name, without regard to case,
// edge blanks removed). The port is the local path in the queue's device
// URI (file:/path, parallel:/dev/lp0, serial:/dev/ttyS0):
//
// - a device (a path under /dev/, or one that holds no ordinary file: a
//   character device, a FIFO): the output is spooled to "my" + the port's
//   base name + ".txt" in the temporary folder (/dev/lp0: mylp0.txt) and
//   copied to the port when the redirection ends; the spool file is then
//   deleted;
// - an ordinary file path: the output is written straight to it, made
//   afresh.
//
// A queue without a local port (a network printer), and a name that matches
// no queue, take the output as one raw job of that queue, or of the default
// printer, spooled when the redirection ends. xPrint("") ends a redirection
// and sends output back to the default printer; a new xPrint(name) ends the
// one before it the same way, so that nothing spooled is left behind.
//
// Every failure (a port that cannot be opened or written, a stopped queue)
// goes to the program's error handler as the printer not ready
// ("Impresora no esta lista. Reintentar/Abortar?"): the user repeats or
// gives up. Before it asks, the reason is put on the status line and kept
// for xLastError: the printer's name and the cause (the port and the
// system's error, the queue stopped or not accepting jobs in the
// scheduler's words, no scheduler answering). A spool file is deleted only
// once it reached its port whole; after a failure it stays in the temporary
// folder, and the reason names it. What is still held when
// the program ends (a job for a queue, a spool file) is printed then.
#pragma once

#include <string>
#include <string_view>

namespace kex::util {

void xPrint(std::string_view printer_name);
// Writes the bytes unchanged, without a line end, to the printer output.
void lpr(std::string_view text);

// Where output goes now: the file written (a spool file or a port), or the
// empty text for a queue; for tests and for callers that show it.
std::string printerOutputFile();

}  // namespace kex::util
