// The member metadata table _sdtdata and its process-wide index _ObjIdx.
//
// _sdtdata is a DBF table of 19 columns with one row per member of every
// class of sdt_classes.h, in member order; the build writes it beside libkex
// from the class table (writeSdtData). The data objects read seven of its
// columns, by position:
//    3 member name (lower case)     6 padre: the owning class's key
//    7 member type: "sdt:<class>" for a list of objects, C or N for a list
//      of plain values         11 list flag (1: a list)
//   12 item element name       13 element name (empty: never written, read
//   or tested)                 17 include flag (1: written even when empty)
//   18 numbers: total digits of the schema type (0: no limit)
//   19 numbers: fraction digits of the schema type (-1: none given)
// The others name the class, the member's value kind and initial value,
// the nested class and the member's position, for people reading the table.
//
// The table is read once per process, by the first data object constructed
// (objectIndex()), from the file named by the setting SdtData, else
// _sdtdata.dbf beside libkex. dropObjectIndex() (xBye) releases it (the
// classes' bound rows stay, see SdtClassRows); the next construction reads
// it again. A missing or damaged table is kex::Error(kIo).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/value.h"
#include "cfe/objects/sdt_classes.h"

namespace kex::cfe {

// The columns of one _sdtdata row that the data objects read.
struct SdtRow {
  std::string member;
  std::string padre;
  std::string member_type;
  bool is_list = false;
  std::string item_element;
  std::string element;
  bool include = false;
  DecimalDigits digits;
};

// The rows of one class, bound to its members. Bound rows live for the
// process (objects made before xBye keep theirs); a class bound again to
// the same rows shares them, so reading the table again costs nothing.
struct SdtClassRows {
  const SdtClassDef* cls = nullptr;
  struct Bound {
    SdtRow row;
    long member = -1;                         // -1: the class has no such member
    const SdtClassDef* item_class = nullptr;  // lists of objects
    bool plain_list = false;                  // lists of texts or numbers
    bool written = false;                     // element not empty, nor version or signature
  };
  std::vector<Bound> rows;
  // Rows by element name (rows with an element name only), in row order.
  TextMap<std::vector<std::size_t>> by_element;
  long version_row = -1;  // the row whose element name is "version"
};

// _ObjIdx: the in-memory copy of _sdtdata (_sdtcursor) and its row count.
class ObjectIndex {
 public:
  explicit ObjectIndex(const std::filesystem::path& table);
  std::size_t tope() const { return rows_.size(); }
  const std::vector<SdtRow>& rows() const { return rows_; }
  // The rows whose padre equals the class's key, bound to its members;
  // made once per class and shared by its objects, which never change them.
  const SdtClassRows& classRows(const SdtClassDef& cls);

 private:
  std::vector<SdtRow> rows_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_padre_;
  std::unordered_map<const SdtClassDef*, const SdtClassRows*> bound_;
};

// The process-wide index, read on first use.
ObjectIndex& objectIndex();
bool objectIndexLoaded();
void dropObjectIndex();

// Where the table is read from: the setting SdtData, else beside libkex.
std::filesystem::path sdtDataPath();

// The 19 columns and the records of _sdtdata for the class table, and the
// table written from them (through a temporary file and a rename).
std::vector<std::vector<Value>> sdtDataRecords();
void writeSdtData(const std::filesystem::path& path);

}  // namespace kex::cfe
