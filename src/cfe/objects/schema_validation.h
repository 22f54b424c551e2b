// Validation of the tax authority's documents against its published XML
// schemas (W3C XML Schema 1.0, libxml2's validator), before they are sent.
//
// The schemas are the user's copy of the authority's publication, in the
// folder that the setting CfeSchemaFolder names. The schema of a document
// is chosen by its root element and namespace (a CFE by CFEDGI.xsd, an
// envelope by EnvioCFE.xsd, a daily report by ReporteDiarioCFE.xsd, ...);
// a root that none of them declares is refused.
//
// Nothing is read from the network or from outside the schema folder: the
// schemas' includes and imports are loaded only from files inside it, and
// the document is read by the data objects' loader (no network, no DTD, no
// entity declarations).
#pragma once

#include <filesystem>
#include <string_view>

#include "base/status.h"

namespace kex::cfe {

// The folder that CfeSchemaFolder names, as a suite path; a setting not
// given or a folder that is not there is a failure with its reason.
[[nodiscard]] Result<std::filesystem::path> cfeSchemaFolder();

// Success when the document is valid. Otherwise kInvalid listing every
// error with its line, element and message (the first ones, with the count
// of the rest); kNotFound when its schema is missing from the folder.
[[nodiscard]] Status validateXmlFile(const std::filesystem::path& file,
                                     const std::filesystem::path& schema_folder);
// The same for a document held as text (UTF-8 or as its declaration says).
[[nodiscard]] Status validateXmlText(std::string_view xml,
                                     const std::filesystem::path& schema_folder);

}  // namespace kex::cfe
