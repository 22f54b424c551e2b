// The spreadsheet export of the work table ("MSE"): toExcel reaches the
// user's spreadsheet application and toExcelOld builds the report workbook
// (the report sheet, and the pivot sheets when pivot tables are declared)
// in a draft folder of its own (report/spreadsheet_app.h), and hands it
// over: the application opens it from the user's report folder, unsaved
// work for the user to keep or drop, and nothing of the build stays.
//
// Status line while it works: "Intentando abrir Microsoft Excel...",
// "Enviando información a Microsoft Excel...", "Creando tablas
// dinámicas...", "Creando tabla dinámica n/N"; cleared at the end. When no
// application can be reached the box "Imposible abrir aplicación Microsoft
// Excel" (information, OK, title "KEX") is shown and nothing is built.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "report/report_sheet.h"

namespace kex::report {

// The workbook of the work table as the export builds it, written to
// `file`; returns where the report sheet's parts went. The field list is
// not used: every column is shown. Without an open work table this is
// kex::Error(kArgument).
ReportLayout writeReportWorkbook(const std::filesystem::path& file, std::string_view sheet_name);

// The export itself: reaches the application, builds the workbook in a
// private folder and hands it over. Returns the workbook's path, or none
// when the application could not be reached or could not open it.
std::optional<std::filesystem::path> toExcel(std::string_view sheet_name,
                                             std::string_view fields = {});
std::optional<std::filesystem::path> toExcelOld(std::string_view sheet_name,
                                                std::string_view fields = {});

}  // namespace kex::report
