// A workbook being written: its sheets in order, the defined names, the
// shared strings and styles, and the pivot cache with its pivot tables;
// save() writes it as an xlsx package (the workbook part xl/workbook.xml,
// ECMA-376 Part 1, 18.2, and every part it refers to).
//
// The sheets' rows are spooled to files in a private folder given by the
// caller, which must outlive the Workbook.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/part_stream.h"
#include "report/shared_strings.h"
#include "report/styles_part.h"
#include "report/worksheet_part.h"

namespace kex::report {

// Whether the spreadsheet application accepts a sheet name: 1 to 31
// characters, none of : \ / ? * [ ], not beginning or ending with an
// apostrophe, not the reserved "History".
bool validSheetName(std::string_view latin1_name);

class Workbook {
 public:
  explicit Workbook(std::filesystem::path spool_folder);
  ~Workbook();

  SharedStrings& strings() { return strings_; }
  StylesPart& styles() { return styles_; }
  int style(const CellStyle& s) { return styles_.add(s); }

  // Adds a sheet with the default name ("Hoja" and its number among the
  // sheets made so far) at a place among the sheets (0 is the first; -1 or
  // a place past the end: last). Returns its number (never changes).
  int addSheet(int place = -1);
  WorksheetPart& sheet(int id);
  const std::string& sheetName(int id) const;
  // Its place among the sheets, from 0.
  int sheetPlace(int id) const;
  // Renames a sheet; false (and the name kept) when the name is not valid
  // or another sheet has it already (without regard to case).
  bool renameSheet(int id, std::string_view latin1_name);
  void setActiveSheet(int id) { active_ = id; }
  int activeSheet() const { return active_; }

  // A name for a range: global (sheet_id < 0) or local to a sheet; the
  // reference is written after the sheet's quoted name ('Hoja1'!$A$1:$B$2).
  void defineName(std::string name, int sheet_id, std::string absolute_range, bool local = false,
                  bool hidden = false);
  // Rows first..last of a sheet printed at the top of every page.
  void setPrintTitles(int sheet_id, int first_row, int last_row);
  // The text a defined name refers to, for the pivot cache source.
  std::string qualifiedRange(int sheet_id, const std::string& absolute_range) const;

  // The pivot cache: its definition and records (both finished by the
  // caller); returns its cache id. Its pivot tables then go onto sheets.
  int addPivotCache(PartStream definition, PartStream records);
  void addPivotTable(int sheet_id, PartStream table, int cache_id);

  // A path in the spool folder for a new spooled part.
  std::filesystem::path spoolPath(std::string_view stem);

  // Finishes the sheets that are not (the active one shown selected) and
  // writes the package.
  void save(const std::filesystem::path& destination);

 private:
  struct Sheet {
    int id;
    std::string name;
    std::unique_ptr<WorksheetPart> part;
    std::vector<std::pair<std::unique_ptr<PartStream>, int>> pivot_tables;  // part, cache id
  };
  struct DefinedName {
    std::string name;
    int sheet_id;
    std::string range;
    bool local, hidden;
  };
  struct PivotCache {
    int id;
    std::unique_ptr<PartStream> definition, records;
  };
  const Sheet& byId(int id) const;
  std::string workbookXml(const std::vector<std::string>& sheet_rel_ids,
                          const std::vector<std::string>& cache_rel_ids) const;

  std::filesystem::path spool_;
  int spool_counter_ = 0;
  SharedStrings strings_;
  StylesPart styles_;
  std::vector<Sheet> sheets_;  // in their order in the workbook
  int next_sheet_ = 1;
  int active_ = -1;
  std::vector<DefinedName> names_;
  std::vector<PivotCache> caches_;
};

}  // namespace kex::report
