/*
 * Keeps one process-wide document name and format: outputfile overwrites both on each call, and
 * printOutput gives a read-only reference through which later changes show.
 */
#include "office/print_output.h"

#include "base/latin1.h"

namespace kex::util {
namespace {

PrintOutput& state() {
  static PrintOutput output;
  return output;
}

}  // namespace

const PrintOutput& printOutput() { return state(); }

int outputfile(std::string_view document, std::string_view format) {
  const std::string_view name = trim(document);
  state().document = name.empty() ? "dummy" : std::string(name);
  // " rtf " gives kRtf and so 1; an empty format gives kReport and 0.
  state().format = upper(trim(format)) == "RTF" ? OutputFormat::kRtf : OutputFormat::kReport;
  return static_cast<int>(state().format);
}

}  // namespace kex::util
