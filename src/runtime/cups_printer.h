// The printers of the CUPS scheduler the console adapter prints to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kex::ui {

struct CupsDestination {
  std::string name;  // as CUPS names it (UTF-8)
  // The name, "/instance" when it has one, and " (predeterminada)" for the
  // default destination: the line the console lists it with.
  std::string shown;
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

}  // namespace kex::ui
