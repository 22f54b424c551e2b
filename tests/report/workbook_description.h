// What openpyxl makes of a workbook's structure (sheetread --describe),
// flattened to one entry per value, so that a test names what it expects:
//   "order"                          -> "A,B,C,Reporte"
//   "Reporte.cells.A10.font.bold"    -> "true"
//   "Reporte.freeze_panes"           -> "A11"
//   "names.rango_tabla"              -> "'Reporte'!$A$10:$D$13"
//   "A.pivots.0.row_fields"          -> "[\"NOMBRE\"]"
// A failing reader gives the single entry "error" with its message.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kex::test {

using Description = std::map<std::string, std::string>;
Description describeWorkbook(const std::filesystem::path& file);

// One cell as openpyxl reads it with its formulas (what --describe leaves
// out, since it reads results): "value|number format|bold|font colour|fill
// colour", e.g. "=SUBTOTAL(9,B11:B13)|#,##0.00|true|FFFFFFFF|FF000000".
std::string formulaCell(const std::filesystem::path& file, const std::string& sheet,
                        const std::string& cell);

// A Python expression over the workbook `wb` as openpyxl loads it with its
// formulas, printed: openpyxlEval(f, "wb['C'].column_dimensions['A'].hidden").
std::string openpyxlEval(const std::filesystem::path& file, const std::string& expression);

// The entry, or "<missing KEY>" so that a comparison shows what was looked for.
std::string entry(const Description& d, const std::string& key);

}  // namespace kex::test
