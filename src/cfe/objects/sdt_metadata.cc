/*
 * Loads the member metadata table into memory, binds its rows to the class definitions, and
 * generates that same table from those definitions. objectIndex() builds the index on first use
 * from the path sdtDataPath() gives; the constructor copies the records and groups them by owning
 * class, and classRows() binds a class's group when it is first asked for. Bound rows go into a
 * process-wide pool that outlives the index, so dropping the index leaves them valid. In the other
 * direction writeSdtData() stores what sdtDataRecords() builds, and both directions share the
 * column positions below.
 */
#include "cfe/objects/sdt_metadata.h"

#include <dlfcn.h>

#include <algorithm>

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "table/dbf_file.h"

namespace kex::cfe {

namespace {

// Column positions (from 0) of the seven columns the objects read.
constexpr std::size_t kMemberColumn = 2;
constexpr std::size_t kPadreColumn = 5;
constexpr std::size_t kTypeColumn = 6;
constexpr std::size_t kListColumn = 10;
constexpr std::size_t kItemElementColumn = 11;
constexpr std::size_t kElementColumn = 12;
constexpr std::size_t kIncludeColumn = 16;
constexpr std::size_t kColumns = 17;
// The digits of a number member's type, after the 17 columns the table has
// always had; a table of 17 columns gives none (six decimals, no limit).
constexpr std::size_t kTotalDigitsColumn = 17;
constexpr std::size_t kFractionDigitsColumn = 18;
// Both digit columns are read or neither: a table of 18 columns is treated like one of 17.
constexpr std::size_t kColumnsWithDigits = 19;

// The order here is the contract for the positions above and for the r[...] entries of
// sdtDataRecords(): PADRE is the sixth field, so kPadreColumn is 5. A field put in the middle
// would shift all that follow.
std::vector<table::Field> sdtDataFields() {
  return {{"ID", 'N', 6, 0},         {"CLASE", 'C', 45, 0},    {"MIEMBRO", 'C', 40, 0},
          {"TIPOVALOR", 'C', 1, 0},  {"INICIAL", 'C', 10, 0},  {"PADRE", 'C', 36, 0},
          {"TIPO", 'C', 50, 0},      {"CLASEOBJ", 'C', 45, 0}, {"ORDEN", 'N', 4, 0},
          {"ESPACIO", 'C', 40, 0},   {"ESLISTA", 'N', 1, 0},   {"ITEMNOMBRE", 'C', 40, 0},
          {"XMLNOMBRE", 'C', 40, 0}, {"MINOCC", 'N', 3, 0},    {"MAXOCC", 'N', 5, 0},
          {"DESCRIP", 'C', 60, 0},   {"INCLUIR", 'N', 1, 0},   {"DIGITOS", 'N', 2, 0},
          {"DECIMALES", 'N', 2, 0}};
}

// DBF pads character fields with blanks to their width, so they are trimmed before serving as keys
// or being compared.
std::string text(const Value& v) { return std::string(trimRight(v.text())); }

std::unique_ptr<ObjectIndex>& indexSlot() {
  static std::unique_ptr<ObjectIndex> index;
  return index;
}

// Beside libkex, as the build leaves it; else in the data folder of the
// installed layout (share/korvane from lib/); else in the working folder.
std::filesystem::path besideLibrary() {
  Dl_info info{};
  // The address of a function of this library makes dladdr report the library's own file, not the
  // program that loaded it.
  if (dladdr(reinterpret_cast<void*>(&sdtDataPath), &info) != 0 && info.dli_fname != nullptr) {
    std::error_code ec;
    auto lib = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) {
      const std::filesystem::path beside = lib.parent_path() / "_sdtdata.dbf";
      const std::filesystem::path installed =
          (lib.parent_path() / KEX_DATA_FROM_LIB / "_sdtdata.dbf").lexically_normal();
      // The installed place wins only when nothing lies beside the library and the table exists
      // there. With neither present the path beside is returned, and it is the one the
      // constructor's error names.
      if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec)) {
        return installed;
      }
      return beside;
    }
  }
  return "_sdtdata.dbf";
}

}  // namespace

ObjectIndex::ObjectIndex(const std::filesystem::path& table) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(table, ec)) {
    throw Error(ErrorKind::kIo,
                "No se encuentra la tabla de metadatos _sdtdata: " + utf8ToLatin1(table.string()));
  }
  table::DbfFile dbf = table::DbfFile::open(table, table::OpenMode::kShared);
  // The check comes before any record is read, because the loop below indexes columns up to 16
  // without testing. Further columns are accepted.
  if (dbf.fields().size() < kColumns) {
    throw Error(ErrorKind::kIo,
                "La tabla de metadatos no tiene 17 columnas: " + utf8ToLatin1(table.string()));
  }
  std::vector<Value> record;
  for (std::size_t i = 0; i < dbf.recordCount(); ++i) {
    // Deleted records take no place in rows_, so a position there can be lower than the record's
    // number in the table.
    if (dbf.isDeleted(i)) continue;
    dbf.read(i, record);
    SdtRow row;
    row.member = lower(text(record[kMemberColumn]));
    row.padre = text(record[kPadreColumn]);
    row.member_type = text(record[kTypeColumn]);
    row.is_list = record[kListColumn].number() == 1;
    row.item_element = text(record[kItemElementColumn]);
    row.element = text(record[kElementColumn]);
    row.include = record[kIncludeColumn].number() == 1;
    if (record.size() >= kColumnsWithDigits) {
      row.digits.total = static_cast<int>(record[kTotalDigitsColumn].number());
      row.digits.fraction = static_cast<int>(record[kFractionDigitsColumn].number());
    }
    // The size before the push is the position this row is about to take. Positions are kept
    // rather than pointers because rows_ moves its elements as it grows. A row without padre still
    // counts in tope() but is bound to no class.
    if (!row.padre.empty()) by_padre_[row.padre].push_back(rows_.size());
    rows_.push_back(std::move(row));
  }
}

namespace {

// Every set of bound rows made in the process, by class; never freed, as
// objects hold a plain pointer to theirs (made on purpose, so that objects,
// which are many, carry no shared count).
std::unordered_map<const SdtClassDef*, std::vector<std::unique_ptr<const SdtClassRows>>>&
boundRowsPool() {
  static auto* pool = new std::unordered_map<const SdtClassDef*,
                                             std::vector<std::unique_ptr<const SdtClassRows>>>();
  return *pool;
}

// Compares every field of SdtRow. A field added to the struct must be added here too, or a table
// read again with a change in only that field would be given the old bound rows.
bool sameRow(const SdtRow& a, const SdtRow& b) {
  return a.member == b.member && a.padre == b.padre && a.member_type == b.member_type &&
         a.is_list == b.is_list && a.item_element == b.item_element && a.element == b.element &&
         a.include == b.include && a.digits.total == b.digits.total &&
         a.digits.fraction == b.digits.fraction;
}

// The rest of a bound row follows from its row and the class.
bool sameRows(const SdtClassRows& a, const SdtClassRows& b) {
  return std::equal(a.rows.begin(), a.rows.end(), b.rows.begin(), b.rows.end(),
                    [](const SdtClassRows::Bound& x, const SdtClassRows::Bound& y) {
                      return sameRow(x.row, y.row);
                    });
}

// The rows kept for the class equal to these, or these kept.
const SdtClassRows* kept(std::unique_ptr<SdtClassRows> rows) {
  // Needs rows->cls set already, as it selects the class's sets. The returned pointer survives
  // later additions, since a growing vector moves the unique_ptrs and not the rows they own.
  auto& sets = boundRowsPool()[rows->cls];
  for (const auto& set : sets) {
    if (sameRows(*set, *rows)) return set.get();
  }
  sets.push_back(std::move(rows));
  return sets.back().get();
}

}  // namespace

// Answers from bound_ when this index has bound the class before; otherwise binds the rows and
// lets the pool swap them for an equal older set. A class without rows in the table gets an empty
// set, which is remembered as well.
const SdtClassRows& ObjectIndex::classRows(const SdtClassDef& cls) {
  auto found = bound_.find(&cls);
  if (found != bound_.end()) return *found->second;
  auto rows = std::make_unique<SdtClassRows>();
  rows->cls = &cls;
  auto padre = by_padre_.find(std::string(trimRight(cls.key)));
  if (padre != by_padre_.end()) {
    for (std::size_t i : padre->second) {
      SdtClassRows::Bound b;
      b.row = rows_[i];
      b.member = cls.memberIndex(b.row.member);
      if (b.row.is_list) {
        // "sdt", one separator, then the items' class.
        if (b.row.member_type.size() > 4 && b.row.member_type.compare(0, 3, "sdt") == 0) {
          // "sdt:Abc" gives the class name "Abc". "sdt:" alone has four characters, fails the size
          // test and is taken as a plain list, as is any type without the prefix.
          b.item_class = findSdtClass(trim(std::string_view(b.row.member_type).substr(4)));
        } else {
          b.plain_list = true;
        }
      }
      std::string lname = lower(b.row.element);
      b.written = !b.row.element.empty() && lname != "version" && lname != "signature";
      if (!b.row.element.empty()) {
        // Records the position the row takes at the push_back below. Several rows may share one
        // element name, and a reader then serves them all in this order.
        rows->by_element[b.row.element].push_back(rows->rows.size());
      }
      // Only a row bound to a real member counts, so a version_row of 0 or more also promises a
      // member to store into. Were there several, the last would win.
      if (b.row.element == "version" && b.member >= 0) {
        rows->version_row = static_cast<long>(rows->rows.size());
      }
      rows->rows.push_back(std::move(b));
    }
  }
  const SdtClassRows* shared = kept(std::move(rows));
  bound_.emplace(&cls, shared);
  return *shared;
}

// If the constructor throws, the slot stays empty and the next call tries the file again.
ObjectIndex& objectIndex() {
  auto& slot = indexSlot();
  if (!slot) slot = std::make_unique<ObjectIndex>(sdtDataPath());
  return *slot;
}

bool objectIndexLoaded() { return indexSlot() != nullptr; }

// References obtained from objectIndex() end here; SdtClassRows obtained through it do not.
void dropObjectIndex() { indexSlot().reset(); }

std::filesystem::path sdtDataPath() {
  if (auto setting = Config::global().get("SdtData"); setting && !setting->empty()) {
    return *setting;
  }
  return besideLibrary();
}

// The order number restarts at 1 for each class, while the ID runs on through the whole table.
std::vector<std::vector<Value>> sdtDataRecords() {
  std::vector<std::vector<Value>> records;
  for (const SdtClassDef& c : sdtClasses()) {
    int order = 0;
    for (const SdtMemberDef& m : c.members) {
      std::vector<Value> r(kColumnsWithDigits);
      bool list = m.kind == MemberKind::kList;
      bool plain = list && (m.item_class == "C" || m.item_class == "N");
      const char* kind = m.kind == MemberKind::kText     ? "C"
                         : m.kind == MemberKind::kNumber ? "N"
                         : list                          ? "L"
                                                         : "O";
      r[0] = Value(static_cast<double>(records.size() + 1));
      r[1] = Value(c.name);
      r[kMemberColumn] = Value(m.name);
      r[3] = Value(kind);
      r[4] = Value(m.kind == MemberKind::kNumber ? "0" : "");
      r[kPadreColumn] = Value(c.key);
      // A list of texts keeps the bare "C", a list of objects gets "sdt:" before its class name:
      // the form classRows() takes apart again.
      r[kTypeColumn] =
          Value(list ? (plain ? m.item_class : "sdt:" + m.item_class) : std::string(kind));
      r[7] = Value(m.kind == MemberKind::kObject || (list && !plain) ? m.item_class : "");
      r[8] = Value(++order);
      r[9] = Value(std::string(sdtNamespace(c.ns_word)));
      r[kListColumn] = Value(list ? 1 : 0);
      r[kItemElementColumn] = Value(m.item_element);
      r[kElementColumn] = Value(m.element);
      r[13] = Value(0);
      r[14] = Value(0);
      r[15] = Value("");
      r[kIncludeColumn] = Value(m.include ? 1 : 0);
      r[kTotalDigitsColumn] = Value(m.digits.total);
      r[kFractionDigitsColumn] = Value(m.digits.fraction);
      records.push_back(std::move(r));
    }
  }
  return records;
}

void writeSdtData(const std::filesystem::path& path) {
  // Filled under a temporary name, so that a reader never sees half a table.
  std::filesystem::path temp = path;
  // The suffix joins the file name, as in "_sdtdata.dbf.tmp", so both names are in one folder and
  // the rename stays within one file system.
  temp += ".tmp";
  {
    table::DbfFile dbf = table::DbfFile::create(temp, sdtDataFields());
    for (const auto& record : sdtDataRecords()) dbf.append(record);
    dbf.close();
  }
  std::filesystem::rename(temp, path);
}

}  // namespace kex::cfe
