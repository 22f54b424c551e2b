// The one process-wide work table "micursor" with its descriptions, and the
// operations that declare, fill, order and read it.
//
// A program calls begin(), declares columns with newAttribute(), calls end()
// and fills rows with append()/replace(); the exports read table() and
// descriptions(). use() closes the table and drops the descriptions. Every
// operation leaves the caller's current table (Workspace) as it was.
//
// Failures are kex::Error for the program's error handler, except
// loadTable(), which reports through its result only.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "worktable/descriptions.h"
#include "worktable/work_table.h"

namespace kex::util {
class GridObject;
}

namespace kex::worktable {

class TableBinding;

// xDBFtoCursor's failure: the reason on the status line ("No se pudo cargar
// <file>: <reason>"); returns false.
bool loadFailed(const std::filesystem::path& file, const std::exception& e);

class WorkSession {
 public:
  // The alias of the work table among the open tables.
  static constexpr std::string_view kAlias = "MICURSOR";
  // The alias of a table file while xDBFtoCursor copies it.
  static constexpr std::string_view kSourceAlias = "MITABLAORIGEN";
  // The tag of its only index.
  static constexpr std::string_view kIndexTag = "miindice";

  static WorkSession& global();

  WorkSession();
  ~WorkSession();
  WorkSession(const WorkSession&) = delete;
  WorkSession& operator=(const WorkSession&) = delete;

  // --- descriptions -------------------------------------------------------
  // Starts a new declaration: count 0, layout texts empty, value-pair mode
  // when magic is not empty, the totals position as given (a text "C", "P"
  // or blank, or not set; any other text is kex::Error(kArgument)).
  void begin(const Value& magic = Value(), const Value& totals = Value());
  // The descriptions, or null before begin() and after use().
  const Descriptions* descriptions() const { return descriptions_ ? &*descriptions_ : nullptr; }
  // The descriptions for changing them; before begin() this is an error.
  Descriptions& requireDescriptions();
  void setHeader(std::string text) { requireDescriptions().micab = std::move(text); }
  void setTitle(std::string text) { requireDescriptions().mitit = std::move(text); }
  void setComment(std::string text) { requireDescriptions().mitxt = std::move(text); }
  void setCellComment(std::string text, int row, int column);
  void setFooter(std::string text) { requireDescriptions().mipie = std::move(text); }

  // Declares one more column (the table is not touched). decimals none
  // means "not given" (format "0").
  void newAttribute(const std::string& name, const std::string& type, int width,
                    std::optional<int> decimals = std::nullopt, std::string operation = {},
                    bool freeze = false);
  // Adds the column to the live table (existing rows get its empty value),
  // then declares it as newAttribute() does.
  void addAttribute(const std::string& name, const std::string& type, int width,
                    std::optional<int> decimals = std::nullopt, std::string operation = {},
                    bool freeze = false);
  // Creates the empty table from the declared columns; with none declared
  // it does nothing.
  void end();

  // --- the table ----------------------------------------------------------
  bool isOpen() const { return table_ != nullptr; }
  WorkTable* table() { return table_.get(); }
  const WorkTable* table() const { return table_.get(); }
  // The open table; when none is open this is kex::Error(kArgument).
  WorkTable& requireTable();
  // Installs a table that something else produced (a query, a grid); the
  // descriptions are not touched.
  void adopt(std::unique_ptr<WorkTable> table);

  // Builds the index "miindice" on a key expression over the columns
  // (replacing the previous one) and makes it the row order.
  void indexOn(std::string_view key_expression, bool descending);
  bool seek(const Value& key);
  void goTop();
  void skip();
  bool eof();
  void append();
  Value value(std::string_view column);
  void replace(std::string_view column, const Value& v);
  void addReplace(std::string_view column, const Value& v);

  // Loads a stored table file into the work table: the rows that satisfy
  // the condition (all rows without one) as a read-only copy, or with
  // structure_only an empty writable table of the same columns. False on
  // any failure, with the reason on the status line (loadFailed); on a
  // failure to open the file the work table stays as it was.
  [[nodiscard]] bool loadTable(const std::filesystem::path& file, std::string_view condition = {},
                               bool structure_only = false);

  // The first column whose name contains the pattern (any case), or "".
  std::string findAttribute(std::string_view pattern) const;
  // True when a column of exactly that name (any case) exists and has that
  // type code; an empty type accepts any type.
  bool assertAttribute(std::string_view name, std::string_view type) const;

  // Closes the work table (and the table file behind it) and releases all
  // descriptions. With a file: opens that table file for exclusive use as
  // the work table instead; a table with memo fields is refused
  // (kex::Error(kArgument) naming the field), since its changes could not
  // be written back, and so is a damaged one.
  void use(const std::optional<std::filesystem::path>& file = std::nullopt);

  // Appends one row per row in use (1 to tope) of a grid object (array or
  // kexarray): its columns fill the table's columns in order, surplus values
  // are ignored, missing ones and cells never written (logical false in a
  // column of another kind) stay empty. A value of another kind, or a number
  // too large for its column, is kex::Error(kArgument) and appends nothing.
  void appendFrom(const util::GridObject& grid);

  // The table file that use(file) opened as the work table, or none.
  std::optional<std::filesystem::path> tableFile() const;

  // Makes the work table current; returns its area number, 0 when it is not
  // open.
  int select();

  // Hooks run when use() releases the descriptions (the pivot-table
  // declarations register theirs).
  using ReleaseHook = void (*)();
  void onRelease(ReleaseHook hook);

 private:
  void installTable(std::unique_ptr<WorkTable> table);
  void closeTable();

  std::optional<Descriptions> descriptions_;
  std::unique_ptr<WorkTable> table_;
  std::unique_ptr<TableBinding> binding_;  // the table file opened by use(file)
  std::vector<ReleaseHook> release_hooks_;
};

}  // namespace kex::worktable
