// The printers of the CUPS scheduler: the console adapter prints listings
// to them, and the printer redirection sends raw jobs and finds their ports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace kex::ui {

struct CupsDestination {
  std::string name;  // as CUPS names it (UTF-8)
  // The name, "/instance" when it has one, and " (predeterminada)" for the
  // default destination: the line the console lists it with.
  std::string shown;
  // The queue's device URI ("file:/path", "parallel:/dev/lp0",
  // "ipp://..."); empty when the scheduler does not say.
  std::string device_uri;
};

// The destinations the scheduler knows, in its order; none when it does
// not answer.
std::vector<CupsDestination> cupsDestinations();

// Spools Latin-1 lines as one plain-text job (UTF-8, one line each) on the
// destination of that name, or on the default one when the name is empty.
// False when the destination is missing, stopped or not accepting jobs, or
// the job could not be spooled whole (it is then cancelled).
bool cupsPrintLines(const std::string& name, std::string_view job_title,
                    const std::vector<std::string>& latin1_lines);

// Spools bytes unchanged as one raw job (no filter touches them) on the
// destination of that name, or on the default one when the name is empty.
// A failure names the printer and why: no such printer (or no default), no
// scheduler answering, the queue stopped or not accepting jobs (with the
// scheduler's own state reasons and message), or the scheduler's error on
// the way (the job is then cancelled).
[[nodiscard]] Status cupsPrintRaw(const std::string& name, std::string_view job_title,
                                  std::string_view bytes);
}  // namespace kex::ui
