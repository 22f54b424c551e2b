// Spreadsheet workbooks (.xlsx, .xls, .ods) turned into tab-delimited text
// by the spreadsheet application run headless (LibreOffice: soffice
// --headless --convert-to txt), so that fromexcel reads them by the same
// rules as a text file.
//
// The program is the command of the setting SpreadsheetApp (its program
// found on PATH, its own arguments kept), else "soffice". It runs in a
// private job folder (platform/temp_folder.h) with a user profile and a
// temporary folder ($TMPDIR) of its own, so that an application the user
// has open is not disturbed; the profile pins the locale to en-GB, whose
// numbers (1,234.5) and short dates (31/12/2025) are those of the
// environment's run-wide settings. It is ended, with all it started, when
// it has not finished within two minutes. The folder and all the run left
// in it go with the ConvertedSheet.
//
// The text holds the first sheet as the cells are shown: texts in double
// quotes (a text "12" stays a text), numbers and dates bare, in the
// Windows-1252 character set, one TAB between fields.
#pragma once

#include <filesystem>

#include "base/status.h"
#include "base/value.h"
#include "platform/temp_folder.h"
#include "worktable/tab_text.h"

namespace kex::worktable {

class ConvertedSheet {
 public:
  const std::filesystem::path& text() const { return text_; }

 private:
  friend Result<ConvertedSheet> convertWorkbookToText(const std::filesystem::path& workbook);
  platform::JobFolder folder_;
  std::filesystem::path text_;
};

// The first sheet of the workbook as tab-delimited text, or why there is
// none: the program missing or not started, its exit status or signal, the
// time-out, no text written. The reasons name the workbook.
[[nodiscard]] Result<ConvertedSheet> convertWorkbookToText(const std::filesystem::path& workbook);

// A field of the converted text: as tabFieldValue, and a bare date in ISO
// 8601 form (2025-07-01, 2025-12-31 10:30[:00]), which is how the
// application shows a date whose format is year-month-day.
Value convertedFieldValue(const TabField& field);

}  // namespace kex::worktable
