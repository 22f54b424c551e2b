// The pivot-table declarations of the work table: `_kextablas`, a kexarray
// of one row per declared pivot table (8 columns: name, autoformat code,
// the field declarations as a kexarray of 7 columns, their count, grand
// totals, freeze, autofit rows, header column), and `_kextopet`, how many
// are declared. They are only stored here; the spreadsheet export builds
// them. xuse of the work table drops them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/value.h"
#include "values/kex_array.h"

namespace kex::report {

// Orientations of a field declaration.
enum Orientation {
  kFormatting = 0,
  kRowField = 1,
  kColumnField = 2,
  kPageField = 3,
  kDataField = 4
};
// Kinds of a formatting declaration.
enum DeclarationKind {
  kNumberFormatKind = 1,
  kCaptionKind = 2,
  kAlignKind = 3,
  kItemCaptionKind = 20,
  kItemHiddenKind = 21,
  kFieldHiddenKind = 22,
  kBlankLineKind = 23,
};
// A column field keeps its sort order where the others keep their kind.
enum ColumnSort { kAscendingSort = 1, kDescendingSort = 2 };
// The kind an empty argument stores: a number format, or the ascending order.
inline constexpr int kDefaultKind = 1;
// Where a number format applies: labels and data, the labels only, the data only.
enum NumberFormatScope { kFormatLabelsAndData = 0, kFormatLabels = 1, kFormatData = 2 };

// The grand totals a table shows, in the application's terms: its column
// grand totals are the row at the foot, its row grand totals the column at
// the right. Any other value shows both, the application's default.
enum GrandTotals {
  kNoGrandTotals = 0,
  kColumnGrandTotals = 1,
  kRowGrandTotals = 2,
  kBothGrandTotals = 3
};

// The autoformat a table gets unless declared (the application's classic one).
inline constexpr int kDefaultAutoFormat = 21;

// The spreadsheet application's summary function codes
// (XlConsolidationFunction).
inline constexpr int kSum = -4157, kAverage = -4106, kCount = -4112, kMax = -4136, kMin = -4139,
                     kCountNumbers = -4169, kProduct = -4149, kStdDev = -4155, kStdDevP = -4156,
                     kVar = -4164, kVarP = -4165;

struct FieldDeclaration {
  std::string field;
  int orientation = 0;
  Value value;
  bool subtotals = false;
  bool brk = false;
  int kind = kDefaultKind;
  Value item;  // an item's name (text), or a number format's scope
};

struct PivotDeclaration {
  std::string name;
  double autoformat = kDefaultAutoFormat;
  std::vector<FieldDeclaration> fields;
  int grand_totals = 0;
  std::string freeze;
  int autofit_rows = 2;
  int header_column = 1;
};

class PivotDeclarations {
 public:
  static PivotDeclarations& global();

  // xBeginTable: a new pivot table with the defaults of empty arguments.
  void beginTable(const Value& name, const Value& autoformat, const Value& grand_totals,
                  const Value& freeze, const Value& autofit_rows, const Value& header_column);
  // One field declaration of the last table begun, stored as given;
  // before any xBeginTable it is kex::Error(kArgument).
  void addField(const Value& field, const Value& orientation, const Value& value,
                const Value& subtotals, const Value& brk, const Value& kind, const Value& item);

  // _kextopet, and _kextablas (null before the first xBeginTable).
  int count() const { return count_; }
  const std::shared_ptr<util::KexArray>& tables() const { return tables_; }
  // The declarations read back from the arrays, in declaration order.
  std::vector<PivotDeclaration> read() const;

  void drop();

 private:
  std::shared_ptr<util::KexArray> tables_;
  int count_ = 0;
};

// The code xDataField stores for its function argument: empty -4157 (sum),
// 1 -4106 (average), 2 -4112 (count), 3 -4136 (maximum), 4 -4139 (minimum),
// any other value unchanged.
Value summaryCode(const Value& function);

}  // namespace kex::report
