/*
 * Keeps a DBF file open behind a work table and carries rows both ways. The loading methods build
 * a new WorkTable from the file, and loadRows() also notes the record of each row in records_.
 * close() uses that list to write changed rows over their records and to append the rest, but only
 * once load() has succeeded; loadRows() or loadStructure() alone never leads to a write. Row
 * positions must therefore stay as loaded until close().
 */
#include "worktable/table_binding.h"

#include <cmath>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "table/dbf_file.h"
#include "worktable/table_rows.h"
#include "worktable/worktable_messages.h"

namespace kex::worktable {
namespace {

bool sameValue(const Value& a, const Value& b) {
  // Two numbers are compared by number() alone; any other pair needs full equality of the Values.
  if (a.isNumber() && b.isNumber()) return a.number() == b.number();
  return a == b;
}

class DbfBinding final : public TableBinding {
 public:
  DbfBinding(const std::filesystem::path& file, table::OpenMode mode)
      : file_(table::DbfFile::open(file, mode)) {}

  const std::filesystem::path& path() const override { return file_.path(); }

  std::unique_ptr<WorkTable> load() override {
    // Runs before any record is read; loadRows() and loadStructure() make no such check
    // themselves.
    refuseMemoFields();
    auto t = loadRows({});
    t->setReadOnly(!file_.writable());
    // Set last, so a load that throws does not enable the write-back in close().
    loaded_ = true;
    return t;
  }

  std::unique_ptr<WorkTable> loadRows(std::string_view condition) override {
    records_ = file_.select(condition);
    auto t = tableWithFields(file_.fields());
    t->appendRows(records_.size());
    std::vector<Value> values;
    for (std::size_t row = 0; row < records_.size(); ++row) {
      file_.read(records_[row], values);
      for (std::size_t c = 0; c < values.size(); ++c) t->mutableColumn(c).set(row, values[c]);
    }
    t->goTop();
    return t;
  }

  std::unique_ptr<WorkTable> loadStructure() override {
    records_.clear();
    return tableWithFields(file_.fields());
  }

  void close(const WorkTable& table) override {
    if (loaded_ && file_.writable() && !table.readOnly()) writeBack(table);
    file_.close();
  }

 private:
  // Rows changed in memory are written over their records, rows added are
  // appended, columns added become fields.
  void writeBack(const WorkTable& table) {
    // Fields go first, so that the records read and written below already have the table's full
    // width. With 3 fields in the file and 5 columns in the table, columns 3 and 4 are added.
    for (std::size_t c = file_.fields().size(); c < table.columnCount(); ++c) {
      const auto& definition = table.column(c).definition();
      file_.addField(table::Field{table::dbfFieldName(definition.name, file_.fields()),
                                  definition.type, definition.width, definition.decimals});
    }
    std::vector<Value> stored;
    std::vector<Value> now(table.columnCount());
    for (std::size_t row = 0; row < table.rowCount(); ++row) {
      for (std::size_t c = 0; c < now.size(); ++c) now[c] = table.value(row, c);
      // With 100 rows loaded, row 100 is the first without a record and is appended.
      if (row >= records_.size()) {
        file_.append(now);
        continue;
      }
      file_.read(records_[row], stored);
      // A different number of values counts as a change; unchanged records are not written.
      bool same = stored.size() == now.size();
      for (std::size_t c = 0; same && c < now.size(); ++c) same = sameValue(stored[c], now[c]);
      if (!same) file_.write(records_[row], now);
    }
  }

  // A table opened for changes whose memo fields (kept in the .dbt/.fpt
  // file beside it) we do not write: every change would be refused later,
  // so it is refused now, naming the field.
  void refuseMemoFields() const {
    for (const table::Field& f : file_.fields()) {
      if (!table::isMemoField(f)) continue;
      throw Error(ErrorKind::kArgument, msg::memoTable(file_.path(), f.name));
    }
  }

  table::DbfFile file_;
  std::vector<std::uint32_t> records_;  // the record of each loaded row
  bool loaded_ = false;
};

}  // namespace

std::unique_ptr<TableBinding> TableBinding::openExclusive(const std::filesystem::path& file) {
  return std::make_unique<DbfBinding>(file, table::OpenMode::kExclusive);
}

std::unique_ptr<TableBinding> TableBinding::openShared(const std::filesystem::path& file) {
  return std::make_unique<DbfBinding>(file, table::OpenMode::kShared);
}

}  // namespace kex::worktable
