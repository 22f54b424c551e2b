/*
 * Keeps the single work table of the session, the column declarations it can be built from and,
 * after use(), the table file that gets its rows back. Between begin() and end(), newAttribute()
 * fills two parallel column lists, which end() turns into an empty table. Tables built, adopted,
 * opened or loaded are all put in place by installTable(), which first closes the one before, so a
 * bound file is written before its table goes. Row operations reach the table through
 * requireTable(), which throws when none is open, while the attribute queries then just return an
 * empty name or false.
 */
#include "worktable/work_session.h"

#include <cmath>

#include "base/error.h"
#include "base/latin1.h"
#include "runtime/status_line.h"
#include "values/value_grid.h"
#include "worktable/key_expression.h"
#include "worktable/table_binding.h"
#include "worktable/workspace.h"
#include "worktable/worktable_messages.h"

namespace kex::worktable {
namespace {

// Blanks around name and type do not count and the type letter is raised to upper case, so " n "
// gives N; an empty or longer type throws.
ColumnSpec specOf(const std::string& name, const std::string& type, int width,
                  std::optional<int> decimals) {
  const std::string_view t = trim(type);
  if (t.size() != 1) throw Error(ErrorKind::kArgument, msg::invalidFieldType(type));
  return ColumnSpec{std::string(trim(name)), upperLatin1(t[0]), width, decimals.value_or(0)};
}

}  // namespace

WorkSession& WorkSession::global() {
  static WorkSession session;
  return session;
}

WorkSession::WorkSession() = default;
WorkSession::~WorkSession() = default;

// Both arguments are checked before descriptions_ is touched, so a wrong totals position leaves
// the earlier declaration in force. The position is compared trimmed and in upper case but stored
// as given: " p " passes and keeps its blanks.
void WorkSession::begin(const Value& magic, const Value& totals) {
  std::optional<std::string> position;
  if (totals.isText()) {
    const std::string t = upper(trim(totals.text()));
    if (!t.empty() && t != "C" && t != "P") {
      throw Error(ErrorKind::kArgument, msg::invalidTotalsPosition(totals.text()));
    }
    position = totals.text();
  } else if (!totals.empty()) {
    throw Error(ErrorKind::kArgument, msg::invalidTotalsPosition(""));
  }
  // A second declaration overwrites the column lists from the first row on.
  Descriptions d;
  if (descriptions_) {
    d.miarray = std::move(descriptions_->miarray);
    d.miarrayx = std::move(descriptions_->miarrayx);
  }
  d.magic = !magic.empty();
  d.mitot = std::move(position);
  descriptions_ = std::move(d);
}

Descriptions& WorkSession::requireDescriptions() {
  if (!descriptions_) {
    throw Error(ErrorKind::kArgument, msg::xbeginNotCalled());
  }
  return *descriptions_;
}

void WorkSession::setCellComment(std::string text, int row, int column) {
  auto& d = requireDescriptions();
  d.mitxtcell = std::move(text);
  d.mirow = row;
  d.micol = column;
}

void WorkSession::newAttribute(const std::string& name, const std::string& type, int width,
                               std::optional<int> decimals, std::string operation, bool freeze) {
  auto& d = requireDescriptions();
  // mitope counts from 1 and sizes both lists. After a repeated begin() the resize also cuts rows
  // left over: when the count becomes 1, five old rows shrink to one.
  const auto n = static_cast<std::size_t>(++d.mitope);
  d.miarray.resize(n);
  d.miarrayx.resize(n);
  d.miarray[n - 1] = ColumnDefinition{name, type, width, decimals.value_or(0)};
  // numberFormat() gets the optional itself, so it can tell undeclared decimals from a declared 0;
  // the definition stores 0 for both.
  const bool is_number = upper(trim(type)) == "N";
  d.miarrayx[n - 1] =
      ColumnAttributes{std::move(operation), freeze, is_number ? numberFormat(decimals) : ""};
}

void WorkSession::addAttribute(const std::string& name, const std::string& type, int width,
                               std::optional<int> decimals, std::string operation, bool freeze) {
  // The table comes first: without an open table, or with an invalid type, this throws before the
  // declarations change.
  requireTable().addColumn(specOf(name, type, width, decimals));
  newAttribute(name, type, width, decimals, std::move(operation), freeze);
}

void WorkSession::end() {
  auto& d = requireDescriptions();
  // A declaration without columns keeps the table that is open.
  if (d.mitope == 0) return;
  std::vector<ColumnSpec> definitions;
  for (int i = 0; i < d.mitope; ++i) {
    const auto& def = d.definition(i);
    // newAttribute() does not check the type, so a bad one shows up here, before installTable()
    // closes the current table.
    definitions.push_back(specOf(def.name, def.type, def.width, def.decimals));
  }
  auto table = std::make_unique<WorkTable>(definitions);
  installTable(std::move(table));
}

void WorkSession::installTable(std::unique_ptr<WorkTable> table) {
  CurrentTableGuard keep;
  // If writing back the old table throws, the new one is discarded and the old one stays.
  // Afterwards binding_ is empty, so a caller that has a file must set it after this call.
  closeTable();
  table_ = std::move(table);
  Workspace::global().open(kAlias);
}

void WorkSession::closeTable() {
  // A table file behind the work table gets the changed rows back first; if
  // that fails, the table stays open and nothing is lost.
  if (binding_ && table_) binding_->close(*table_);
  binding_.reset();
  table_.reset();
  Workspace::global().close(kAlias);
}

void WorkSession::adopt(std::unique_ptr<WorkTable> table) { installTable(std::move(table)); }

WorkTable& WorkSession::requireTable() {
  if (!table_) throw Error(ErrorKind::kArgument, msg::workTableNotOpen());
  return *table_;
}

void WorkSession::indexOn(std::string_view key_expression, bool descending) {
  auto& t = requireTable();
  // Compiled before the old index is dropped, so an invalid expression leaves that index in place.
  IndexKey key = compileKey(t, key_expression);
  if (equalsNoCase(t.indexTag(), kIndexTag)) t.dropIndex();
  t.setIndex(std::string(kIndexTag), std::move(key), descending);
}

bool WorkSession::seek(const Value& key) { return requireTable().seek(key); }
void WorkSession::goTop() { requireTable().goTop(); }
void WorkSession::skip() { requireTable().skip(); }
bool WorkSession::eof() { return requireTable().eof(); }
void WorkSession::append() { requireTable().append(); }

Value WorkSession::value(std::string_view column) {
  auto& t = requireTable();
  const std::size_t c = t.columnIndex(column);
  // At the end the fields read as empty, as past the last record.
  return t.eof() ? t.column(c).emptyValue() : t.value(t.currentRow(), c);
}

void WorkSession::replace(std::string_view column, const Value& v) {
  auto& t = requireTable();
  const std::size_t c = t.columnIndex(column);
  t.set(t.currentRow(), c, v);
}

void WorkSession::addReplace(std::string_view column, const Value& v) {
  auto& t = requireTable();
  const std::size_t c = t.columnIndex(column);
  t.add(t.currentRow(), c, v);
}

// The first column in table order whose name contains the pattern, ignoring case; an empty pattern
// therefore gives the first column.
std::string WorkSession::findAttribute(std::string_view pattern) const {
  if (!table_) return {};
  const std::string wanted = lower(pattern);
  for (const auto& c : table_->columns()) {
    if (lower(c.name()).find(wanted) != std::string::npos) return c.name();
  }
  return {};
}

bool WorkSession::assertAttribute(std::string_view name, std::string_view type) const {
  if (!table_) return false;
  const auto c = table_->findColumn(name);
  if (!c) return false;
  const std::string_view t = trim(type);
  // A blank type asks only whether the column exists; one of several characters matches no column.
  return t.empty() || (t.size() == 1 && upperLatin1(t[0]) == table_->column(*c).type());
}

void WorkSession::use(const std::optional<std::filesystem::path>& file) {
  CurrentTableGuard keep;
  std::unique_ptr<WorkTable> opened;
  std::unique_ptr<TableBinding> binding;
  if (file) {
    // Open first: a file that cannot be opened leaves everything as it was.
    binding = TableBinding::openExclusive(*file);
    opened = binding->load();
  }
  closeTable();
  descriptions_.reset();
  // The hooks run when the old table and the declarations are gone and the new table is not yet
  // installed, so they find no work table.
  for (auto hook : release_hooks_) hook();
  if (opened) {
    installTable(std::move(opened));
    // Set only now because installTable() goes through closeTable(), which would reset it.
    binding_ = std::move(binding);
  }
}

namespace {

// Whether a value can go into a column as it is.
bool fits(const Column& c, const Value& v) {
  // Nothing is converted: the text "12" does not fit a number column. Only dates and date-times
  // may stand in for each other.
  switch (c.kind()) {
    case CellKind::kText:
    case CellKind::kMemo:
      return v.isText();
    case CellKind::kNumber:
      if (!v.isNumber()) return false;
      c.fit(v.number());  // throws when too large
      return true;
    case CellKind::kDate:
    case CellKind::kDateTime:
      return v.isDate() || v.isDateTime();
    case CellKind::kLogical:
      return v.isLogical();
  }
  return false;
}

}  // namespace

void WorkSession::appendFrom(const util::GridObject& grid) {
  CurrentTableGuard keep;
  auto& t = requireTable();
  if (t.readOnly()) {
    throw Error(ErrorKind::kOther, msg::workTableReadOnly());
  }
  const long rows = std::min(grid.tope(), grid.rows());
  // The narrower side decides: five grid columns over a table of three use the first three, and
  // table columns beyond the grid are not set.
  const auto columns =
      static_cast<std::size_t>(std::min<long>(grid.columns(), static_cast<long>(t.columnCount())));
  // Check every cell first, so that a bad one appends nothing.
  for (long r = 1; r <= rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      const Value& v = grid.grid().at(r, static_cast<long>(c + 1));
      const Column& col = t.column(c);
      // A false outside a logical column counts as an unfilled cell and is skipped; a true there
      // is a type mismatch.
      if (v.isLogical() && !v.logical() && col.kind() != CellKind::kLogical) continue;
      if (!fits(col, v)) {
        throw Error(ErrorKind::kArgument, msg::dataTypeMismatch(col.name(), r));
      }
    }
  }
  for (long r = 1; r <= rows; ++r) {
    const std::size_t row = t.append();
    for (std::size_t c = 0; c < columns; ++c) {
      const Value& v = grid.grid().at(r, static_cast<long>(c + 1));
      // The same test as in the checking pass; the two must agree, or set() would get a value that
      // was never checked.
      if (v.isLogical() && !v.logical() && t.column(c).kind() != CellKind::kLogical) continue;
      t.set(row, c, v);
    }
  }
}

std::optional<std::filesystem::path> WorkSession::tableFile() const {
  if (!binding_) return std::nullopt;
  return binding_->path();
}

int WorkSession::select() {
  auto& w = Workspace::global();
  if (!table_ || !w.select(kAlias)) return 0;
  return w.areaOf(kAlias);
}

// Hooks run in the order registered, at each use() that gets past closing the old table; end(),
// adopt() and loadTable() do not run them.
void WorkSession::onRelease(ReleaseHook hook) { release_hooks_.push_back(hook); }

bool WorkSession::loadTable(const std::filesystem::path& file, std::string_view condition,
                            bool structure_only) {
  CurrentTableGuard keep;
  // The source is open under its own alias while it is copied.
  struct SourceAlias {
    SourceAlias() { Workspace::global().open(kSourceAlias); }
    ~SourceAlias() { Workspace::global().close(kSourceAlias); }
  };
  std::unique_ptr<TableBinding> source;
  try {
    source = TableBinding::openShared(file);
  } catch (const std::exception& e) {
    return loadFailed(file, e);  // the work table stays as it was
  }
  // Declared after source, so the alias is closed before the file object goes, on return and on an
  // exception alike.
  SourceAlias alias;
  try {
    std::unique_ptr<WorkTable> copy =
        structure_only ? source->loadStructure() : source->loadRows(condition);
    // Copied rows are read-only, which makes appendFrom() refuse them; a copy of the structure
    // alone can be filled.
    copy->setReadOnly(!structure_only);
    installTable(std::move(copy));
    return true;
  } catch (const std::exception& e) {
    // This also catches a failed write-back of the previous table, which then is still the open
    // one.
    return loadFailed(file, e);
  }
}

// Reports on the status line instead of throwing; the constant false lets loadTable() return the
// call directly.
bool loadFailed(const std::filesystem::path& file, const std::exception& e) {
  showStatus(Value(msg::loadFailed(file, e.what())));
  return false;
}

}  // namespace kex::worktable
