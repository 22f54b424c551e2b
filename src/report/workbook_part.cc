/*
 * Gathers sheets, defined names and pivot parts, and writes them as one package. A sheet has a
 * lasting number, used by callers, and a place, which shifts when another sheet is inserted before
 * it. Names and the active sheet are kept by number and turned into places only when the workbook
 * XML is built. save() finishes the sheets, adds the parts and collects relationship ids, then
 * builds the workbook part from those ids and writes the shared styles and strings.
 */
#include "report/workbook_part.h"

#include <algorithm>
#include <stdexcept>

#include "base/latin1.h"
#include "report/package_writer.h"

namespace kex::report {

bool validSheetName(std::string_view name) {
  // The empty test must come first, since front() and back() below need a character.
  if (name.empty() || name.size() > 31) return false;
  if (name.find_first_of(":\\/?*[]") != std::string_view::npos) return false;
  if (name.front() == '\'' || name.back() == '\'') return false;
  return !equalsNoCase(name, "History");
}

Workbook::Workbook(std::filesystem::path spool_folder) : spool_(std::move(spool_folder)) {}
Workbook::~Workbook() = default;

// The counter is shared by all stems, so no two paths from one workbook are equal, even for the
// same stem: "sheet.1.xml", "sheet.2.xml".
std::filesystem::path Workbook::spoolPath(std::string_view stem) {
  return spool_ / (std::string(stem) + "." + std::to_string(++spool_counter_) + ".xml");
}

int Workbook::addSheet(int place) {
  const int id = next_sheet_++;
  // The part keeps references to strings_ and styles_, which are declared before sheets_ and so
  // outlive it.
  Sheet s{id,
          "Hoja" + std::to_string(id),
          std::make_unique<WorksheetPart>(spoolPath("sheet"), strings_, styles_),
          {}};
  if (place < 0 || place > static_cast<int>(sheets_.size()))
    place = static_cast<int>(sheets_.size());
  sheets_.insert(sheets_.begin() + place, std::move(s));
  // The first sheet made stays active, even when later ones are inserted before it, until
  // setActiveSheet() chooses another.
  if (active_ < 0) active_ = id;
  return id;
}

const Workbook::Sheet& Workbook::byId(int id) const {
  for (const Sheet& s : sheets_) {
    if (s.id == id) return s;
  }
  throw std::logic_error("no such sheet");
}

// The part sits behind a unique_ptr, so this reference survives later insertions into sheets_; the
// one from sheetName() may not.
WorksheetPart& Workbook::sheet(int id) { return *byId(id).part; }
const std::string& Workbook::sheetName(int id) const { return byId(id).name; }

int Workbook::sheetPlace(int id) const {
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    if (sheets_[i].id == id) return static_cast<int>(i);
  }
  throw std::logic_error("no such sheet");
}

bool Workbook::renameSheet(int id, std::string_view name) {
  if (!validSheetName(name)) return false;
  for (const Sheet& s : sheets_) {
    // The sheet itself is skipped, so a change of case alone, such as "Hoja1" to "HOJA1", is
    // accepted.
    if (s.id != id && equalsNoCase(s.name, name)) return false;
  }
  const_cast<Sheet&>(byId(id)).name = std::string(name);
  return true;
}

// A sheet called Year's with the range $A$1:$B$2 gives 'Year''s'!$A$1:$B$2.
std::string Workbook::qualifiedRange(int sheet_id, const std::string& range) const {
  std::string name;
  for (char c : sheetName(sheet_id)) {
    name.push_back(c);
    if (c == '\'') name.push_back('\'');  // a quote inside a quoted name is doubled
  }
  return "'" + name + "'!" + range;
}

void Workbook::defineName(std::string name, int sheet_id, std::string range, bool local,
                          bool hidden) {
  // The sheet's name is looked up when the workbook XML is written, so a rename after this call
  // still shows in the reference.
  names_.push_back({std::move(name), sheet_id, std::move(range), local, hidden});
}

// _xlnm.Print_Titles is the format's built-in name for repeated rows. It is local because each
// sheet has its own; rows 1 to 3 are stored as $1:$3.
void Workbook::setPrintTitles(int sheet_id, int first_row, int last_row) {
  defineName("_xlnm.Print_Titles", sheet_id,
             "$" + std::to_string(first_row) + ":$" + std::to_string(last_row), true);
}

int Workbook::addPivotCache(PartStream definition, PartStream records) {
  definition.finish();
  records.finish();
  // Ids count from 1 and also number the cache's part names in save().
  const int id = static_cast<int>(caches_.size()) + 1;
  caches_.push_back({id, std::make_unique<PartStream>(std::move(definition)),
                     std::make_unique<PartStream>(std::move(records))});
  return id;
}

// cache_id must come from addPivotCache(), because save() builds the name of the related
// definition part from it.
void Workbook::addPivotTable(int sheet_id, PartStream table, int cache_id) {
  table.finish();
  const_cast<Sheet&>(byId(sheet_id))
      .pivot_tables.emplace_back(std::make_unique<PartStream>(std::move(table)), cache_id);
}

// Both lists run parallel to sheets_ and caches_: entry i is the relationship id of element i.
std::string Workbook::workbookXml(const std::vector<std::string>& sheet_rel_ids,
                                  const std::vector<std::string>& cache_rel_ids) const {
  std::string out(ooxml::kXmlDeclaration);
  // activeTab is a place from 0, not a sheet number. If sheet 1 is active and sheet 2 is inserted
  // at place 0, it is 1.
  out += "<workbook xmlns=\"" + std::string(ooxml::kMain) + "\" xmlns:r=\"" +
         std::string(ooxml::kRelDoc) + "\"><workbookPr/><bookViews><workbookView activeTab=\"" +
         std::to_string(active_ < 0 ? 0 : sheetPlace(active_)) + "\"/></bookViews><sheets>";
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    out += "<sheet name=\"";
    appendEscaped(out, sheets_[i].name);
    out +=
        "\" sheetId=\"" + std::to_string(sheets_[i].id) + "\" r:id=\"" + sheet_rel_ids[i] + "\"/>";
  }
  out += "</sheets>";
  if (!names_.empty()) {
    out += "<definedNames>";
    for (const DefinedName& n : names_) {
      out += "<definedName name=\"";
      appendEscaped(out, n.name);
      out += "\"";
      // localSheetId is also a place, unlike the sheetId above, which is the lasting number.
      if (n.local) out += " localSheetId=\"" + std::to_string(sheetPlace(n.sheet_id)) + "\"";
      if (n.hidden) out += " hidden=\"1\"";
      out += ">";
      appendEscaped(out, qualifiedRange(n.sheet_id, n.range));
      out += "</definedName>";
    }
    out += "</definedNames>";
  }
  // Formulas are computed again when the file is opened.
  out += "<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>";
  if (!caches_.empty()) {
    out += "<pivotCaches>";
    for (std::size_t i = 0; i < caches_.size(); ++i) {
      out += "<pivotCache cacheId=\"" + std::to_string(caches_[i].id) + "\" r:id=\"" +
             cache_rel_ids[i] + "\"/>";
    }
    out += "</pivotCaches>";
  }
  out += "</workbook>";
  return out;
}

// The spooled streams are moved into the package, so the sheets and pivot parts must not be used
// after this call.
void Workbook::save(const std::filesystem::path& destination) {
  PackageWriter package(destination);
  Relationships root;
  root.add(ooxml::kRelOfficeDocument, "xl/workbook.xml");
  package.addRelationships("", root);

  Relationships book;
  std::vector<std::string> sheet_ids, cache_ids;
  int pivot_number = 0;
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    Sheet& s = sheets_[i];
    // The selected mark is part of the sheet's head, which finish() writes, so it must be set
    // before.
    s.part->setTabSelected(s.id == active_);
    s.part->finish();
    // Part files are numbered by place: a sheet with number 2 at place 0 becomes sheet1.xml.
    const std::string part = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    sheet_ids.push_back(
        book.add(ooxml::kRelWorksheet, "worksheets/sheet" + std::to_string(i + 1) + ".xml"));
    if (!s.pivot_tables.empty()) {
      Relationships sheet_rels;
      for (auto& [table, cache_id] : s.pivot_tables) {
        // The number runs on across sheets, so table names do not clash in the package.
        const std::string name = "pivotTable" + std::to_string(++pivot_number) + ".xml";
        // Targets are relative to the folder of the part that holds the relationship, hence the
        // step up from xl/worksheets.
        sheet_rels.add(ooxml::kRelPivotTable, "../pivotTables/" + name);
        Relationships table_rels;
        table_rels.add(ooxml::kRelPivotCacheDefinition,
                       "../pivotCache/pivotCacheDefinition" + std::to_string(cache_id) + ".xml");
        package.addPart("xl/pivotTables/" + name, ooxml::kTypePivotTable, std::move(*table));
        package.addRelationships("xl/pivotTables/" + name, table_rels);
      }
      package.addRelationships(part, sheet_rels);
    }
    package.addPart(part, ooxml::kTypeWorksheet, std::move(s.part->stream()));
  }
  for (PivotCache& c : caches_) {
    const std::string n = std::to_string(c.id);
    const std::string definition = "pivotCache/pivotCacheDefinition" + n + ".xml";
    cache_ids.push_back(book.add(ooxml::kRelPivotCacheDefinition, definition));
    Relationships cache_rels;
    cache_rels.add(ooxml::kRelPivotCacheRecords, "pivotCacheRecords" + n + ".xml");
    package.addPart("xl/" + definition, ooxml::kTypePivotCacheDefinition, std::move(*c.definition));
    package.addRelationships("xl/" + definition, cache_rels);
    package.addPart("xl/pivotCache/pivotCacheRecords" + n + ".xml", ooxml::kTypePivotCacheRecords,
                    std::move(*c.records));
  }
  book.add(ooxml::kRelStyles, "styles.xml");
  book.add(ooxml::kRelSharedStrings, "sharedStrings.xml");
  package.addPart("xl/workbook.xml", ooxml::kTypeWorkbook, workbookXml(sheet_ids, cache_ids));
  package.addRelationships("xl/workbook.xml", book);
  package.addPart("xl/styles.xml", ooxml::kTypeStyles, styles_.xml());

  PartStream strings(spoolPath("sharedStrings"));
  strings.raw(ooxml::kXmlDeclaration);
  strings.raw("<sst xmlns=\"" + std::string(ooxml::kMain) + "\" count=\"" +
              std::to_string(strings_.references()) + "\" uniqueCount=\"" +
              std::to_string(strings_.size()) + "\">");
  // Cells store a string's index, so the strings must be written in index order without gaps.
  for (std::uint32_t i = 0; i < strings_.size(); ++i) {
    const std::string_view t = strings_.at(i);
    // Leading or trailing blanks survive only with xml:space="preserve".
    const bool preserve = !t.empty() && (t.front() == ' ' || t.back() == ' ' ||
                                         t.find_first_of("\t\n\r") != std::string_view::npos);
    strings.raw(preserve ? "<si><t xml:space=\"preserve\">" : "<si><t>");
    strings.text(t);
    strings.raw("</t></si>");
  }
  strings.raw("</sst>");
  package.addPart("xl/sharedStrings.xml", ooxml::kTypeSharedStrings, std::move(strings));
  package.commit();
}

}  // namespace kex::report
