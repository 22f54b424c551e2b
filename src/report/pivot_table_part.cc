#include "report/pivot_table_part.h"

#include <algorithm>

#include "base/latin1.h"
#include "report/cell_reference.h"
#include "report/package_writer.h"

namespace kex::report {

namespace {

using Type = AxisEntry::Type;

// The name a table gets when none is declared.
constexpr const char* kDefaultName = "TablaDin\xE1mica1";
// The field number that stands for the data fields among the column
// fields (18.10.1.27), and a page field's hierarchy when it has none.
constexpr int kDataFieldsField = -2;
constexpr int kNoHierarchy = -1;

std::string quoted(long long v) { return "\"" + std::to_string(v) + "\""; }

// ` name="value"`, the value escaped.
void appendAttribute(std::string& out, const char* name, std::string_view latin1) {
  out += ' ';
  out += name;
  out += "=\"";
  appendEscaped(out, latin1);
  out += '"';
}

// <x/> for item 0, else <x v="n"/>.
std::string itemIndex(std::uint32_t v) {
  return v == 0 ? "<x/>" : "<x v=\"" + std::to_string(v) + "\"/>";
}

// The field a source column is on, if any, and that axis's name in the part.
struct FieldAxis {
  const AxisField* field = nullptr;
  const char* name = nullptr;
  bool page = false;
};

class DefinitionWriter {
 public:
  DefinitionWriter(const PivotTable& t, int cache_id, const PivotPlacement& p, StylesPart& styles)
      : t_(t), cache_id_(cache_id), p_(p), styles_(styles) {}

  std::string xml() {
    out_ = ooxml::kXmlDeclaration;
    writeRoot();
    writeLocation();
    writePivotFields();
    writeRowFields();
    writeAxisItems("rowItems", t_.rowEntries(), t_.rowFields(), 0);
    writeColumnFields();
    writeAxisItems("colItems", t_.columnEntries(), t_.columnFields(), dataLevels());
    writePageFields();
    writeDataFields();
    out_ +=
        "<pivotTableStyleInfo showRowHeaders=\"1\" showColHeaders=\"1\" showRowStripes=\"0\" "
        "showColStripes=\"0\" showLastColumn=\"1\"/></pivotTableDefinition>";
    return std::move(out_);
  }

 private:
  int dataCount() const { return static_cast<int>(t_.dataFields().size()); }
  // With two data fields or more they form a level of the column axis.
  int dataLevels() const { return dataCount() >= 2 ? dataCount() : 0; }

  void writeRoot() {
    const std::string& name = t_.declaration().name;
    out_ += "<pivotTableDefinition xmlns=\"" + std::string(ooxml::kMain) + "\"";
    appendAttribute(out_, "name", name.empty() ? std::string(kDefaultName) : name);
    out_ += " cacheId=" + quoted(cache_id_) +
            " applyNumberFormats=\"0\" applyBorderFormats=\"0\" applyFontFormats=\"0\" "
            "applyPatternFormats=\"0\" applyAlignmentFormats=\"0\" applyWidthHeightFormats=\"1\" "
            "dataCaption=\"" +
            kDataCaption +
            "\" updatedVersion=\"3\" minRefreshableVersion=\"3\" "
            "createdVersion=\"3\" itemPrintTitles=\"1\" indent=\"0\" outline=\"0\" "
            "outlineData=\"0\" compact=\"0\" compactData=\"0\" multipleFieldFilters=\"0\"";
    const double autoformat = t_.declaration().autoformat;
    if (autoformat != kDefaultAutoFormat) {
      out_ += " useAutoFormatting=\"1\" autoFormatId=" + quoted(static_cast<long long>(autoformat));
    }
    // The file format names the grand totals by what they total: those of
    // the rows are the row at the foot (the application's column grand
    // totals), those of the columns the column at the right.
    out_ += std::string(" rowGrandTotals=\"") + (t_.columnGrandTotals() ? "1" : "0") +
            "\" colGrandTotals=\"" + (t_.rowGrandTotals() ? "1" : "0") + "\">";
  }

  void writeLocation() {
    out_ += "<location ref=\"" + rangeReference(p_.top, 1, p_.last_row, p_.last_col) +
            "\" firstHeaderRow=\"1\" firstDataRow=" + quoted(p_.first_data_row - p_.top) +
            " firstDataCol=" + quoted(p_.first_data_col - 1);
    const auto pages = static_cast<long long>(t_.pageFields().size());
    if (pages > 0) out_ += " rowPageCount=" + quoted(pages) + " colPageCount=\"1\"";
    out_ += "/>";
  }

  FieldAxis axisOf(int field) const {
    FieldAxis found;
    for (const auto& [list, name] :
         {std::pair{&t_.rowFields(), "axisRow"}, std::pair{&t_.columnFields(), "axisCol"},
          std::pair{&t_.pageFields(), "axisPage"}}) {
      for (const AxisField& a : *list) {
        if (a.field == field) found = {&a, name, list == &t_.pageFields()};
      }
    }
    return found;
  }

  bool summarised(int field) const {
    const auto& data = t_.dataFields();
    return std::any_of(data.begin(), data.end(),
                       [&](const DataField& d) { return d.field == field; });
  }

  void writePivotFields() {
    const auto& fields = t_.cacheFields();
    out_ += "<pivotFields count=" + quoted(static_cast<long long>(fields.size())) + ">";
    for (std::size_t f = 0; f < fields.size(); ++f) writePivotField(static_cast<int>(f));
    out_ += "</pivotFields>";
  }

  // A field's attributes, and on an axis its items in the table's order.
  void writePivotField(int field) {
    const FieldAxis axis = axisOf(field);
    out_ += "<pivotField";
    if (const std::string* caption = t_.declaredCaption(field)) {
      appendAttribute(out_, "name", *caption);
    }
    if (axis.name) out_ += std::string(" axis=\"") + axis.name + "\"";
    if (summarised(field)) out_ += " dataField=\"1\"";
    out_ += " compact=\"0\" outline=\"0\" showAll=\"0\"";
    if (axis.field && axis.field->descending) out_ += " sortType=\"descending\"";
    if (axis.field && axis.field->page_break) out_ += " insertPageBreak=\"1\"";
    if (t_.blankLineAfter(field)) out_ += " insertBlankRow=\"1\"";
    // A page field keeps its subtotal item, whatever its declaration.
    const bool subtotal = axis.field && (axis.field->subtotals || axis.page);
    if (axis.field && !subtotal) out_ += " defaultSubtotal=\"0\"";
    if (!axis.field) {
      out_ += "/>";
      return;
    }
    out_ += ">";
    writeFieldItems(field, subtotal);
    out_ += "</pivotField>";
  }

  void writeFieldItems(int field, bool subtotal) {
    const auto f = static_cast<std::size_t>(field);
    const auto& items = t_.cacheFields()[f].items;
    const auto& rank = t_.itemRanks()[f];
    std::vector<std::uint32_t> order(items.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[rank[i]] = i;
    out_ +=
        "<items count=" + quoted(static_cast<long long>(items.size() + (subtotal ? 1 : 0))) + ">";
    for (std::uint32_t i : order) {
      out_ += "<item x=" + quoted(i);
      const std::string label = upper(items[i].label());
      if (t_.itemDeclaredHidden(field, label)) out_ += " h=\"1\"";
      if (const std::string* caption = t_.itemCaption(field, label)) {
        appendAttribute(out_, "n", *caption);
      }
      out_ += "/>";
    }
    if (subtotal) out_ += "<item t=\"default\"/>";
    out_ += "</items>";
  }

  void writeFieldList(const char* element, const std::vector<AxisField>& axis, bool data) {
    const auto count = static_cast<long long>(axis.size() + (data ? 1 : 0));
    out_ += "<" + std::string(element) + " count=" + quoted(count) + ">";
    for (const AxisField& a : axis) out_ += "<field x=" + quoted(a.field) + "/>";
    if (data) out_ += "<field x=" + quoted(kDataFieldsField) + "/>";
    out_ += "</" + std::string(element) + ">";
  }

  void writeRowFields() {
    if (!t_.rowFields().empty()) writeFieldList("rowFields", t_.rowFields(), false);
  }

  void writeColumnFields() {
    const bool data = dataCount() >= 2;
    if (!t_.columnFields().empty() || data) writeFieldList("colFields", t_.columnFields(), data);
  }

  // The row or column items: for each line of the table the places of its
  // items among each field's items, as the application keeps them; with
  // data levels each entry is a line per data field.
  void writeAxisItems(const char* element, const std::vector<AxisEntry>& entries,
                      const std::vector<AxisField>& axis, int data_levels) {
    std::string lines;
    int count = 0;
    for (const AxisEntry& e : entries) {
      for (int k = 0; k < std::max(data_levels, 1); ++k) {
        ++count;
        lines += axisLine(e, axis, k, data_levels);
      }
    }
    out_ +=
        "<" + std::string(element) + " count=" + quoted(count) + ">" + lines + "</" + element + ">";
  }

  // The line of entry e for its k-th data field: the items it does not
  // repeat from the line before, then the data field's place.
  std::string axisLine(const AxisEntry& e, const std::vector<AxisField>& axis, int k,
                       int data_levels) const {
    std::string s = "<i";
    if (e.type == Type::kSubtotal) s += " t=\"default\"";
    if (e.type == Type::kGrand) s += " t=\"grand\"";
    if (e.type == Type::kBlank) s += " t=\"blank\"";
    const int fields = static_cast<int>(axis.size());
    const int repeat = k > 0 ? fields : e.repeat;
    if (repeat > 0 && e.type != Type::kGrand) s += " r=" + quoted(repeat);
    if (k > 0) s += " i=" + quoted(k);
    s += ">";
    bool any = false;
    for (int l = repeat; l < e.levels(fields); ++l) {
      s += itemIndex(t_.itemRanks()[static_cast<std::size_t>(axis[l].field)][e.items[l]]);
      any = true;
    }
    if (data_levels >= 2) {
      s += itemIndex(static_cast<std::uint32_t>(k));
      any = true;
    }
    if (!any) s += "<x/>";
    return s + "</i>";
  }

  void writePageFields() {
    const auto& pages = t_.pageFields();
    if (pages.empty()) return;
    out_ += "<pageFields count=" + quoted(static_cast<long long>(pages.size())) + ">";
    for (const AxisField& a : pages) {
      out_ += "<pageField fld=" + quoted(a.field) + " hier=" + quoted(kNoHierarchy) + "/>";
    }
    out_ += "</pageFields>";
  }

  void writeDataFields() {
    const auto& data = t_.dataFields();
    if (data.empty()) return;
    out_ += "<dataFields count=" + quoted(dataCount()) + ">";
    for (std::size_t k = 0; k < data.size(); ++k) {
      out_ += "<dataField";
      appendAttribute(out_, "name", t_.dataCaption(k));
      out_ += " fld=" + quoted(data[k].field) + " subtotal=\"" +
              summaryFunction(data[k].code)->name + "\" baseField=\"0\" baseItem=\"0\"";
      if (!data[k].number_format.empty()) {
        out_ += " numFmtId=" + quoted(styles_.numberFormatId(data[k].number_format));
      }
      out_ += "/>";
    }
    out_ += "</dataFields>";
  }

  const PivotTable& t_;
  const int cache_id_;
  const PivotPlacement& p_;
  StylesPart& styles_;
  std::string out_;
};

}  // namespace

std::string pivotTableDefinitionXml(const PivotTable& table, int cache_id,
                                    const PivotPlacement& placement, StylesPart& styles) {
  return DefinitionWriter(table, cache_id, placement, styles).xml();
}

}  // namespace kex::report
