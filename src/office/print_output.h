// The document name and format of the print engine's next output, as
// outputfile sets them.
#pragma once

#include <string>
#include <string_view>

namespace kex::util {

enum class OutputFormat { kReport = 0, kRtf = 1 };

struct PrintOutput {
  std::string document = "dummy";
  OutputFormat format = OutputFormat::kReport;
};

// The process-wide setting that the print engine reads.
const PrintOutput& printOutput();

// Sets the next output's document name (empty: "dummy") and format: "RTF" in
// any case gives the RTF format, anything else the engine's own report
// format. Returns the format's code (0 or 1).
int outputfile(std::string_view document, std::string_view format);

}  // namespace kex::util
