/*
 * Serialises the cache as two XML parts. During the build each row passes through the records
 * writer, which puts an item number for a listed field and the value itself for another; finish
 * closes the part once the row count is known. The definition has to be made after that pass,
 * because it prints the final kinds, ranges, item lists and record count.
 */
#include "report/pivot_cache_parts.h"

#include "report/package_writer.h"

namespace kex::report {

namespace {

using Kind = SourceCell::Kind;

void appendItem(std::string& out, const CacheItem& i) {
  switch (i.kind) {
    case Kind::kText:
      out += "<s v=\"";
      appendEscaped(out, i.text);
      out += "\"/>";
      break;
    case Kind::kNumber:
      out += "<n v=\"" + cacheNumberText(i.number) + "\"/>";
      break;
    case Kind::kDate:
    case Kind::kDateTime:
      out += "<d v=\"" + cacheDateTime(i.number) + "\"/>";
      break;
    case Kind::kLogical:
      out += i.logical ? "<b v=\"1\"/>" : "<b v=\"0\"/>";
      break;
    case Kind::kEmpty:
      out += "<m/>";
      break;
  }
}

// The attributes of sharedItems that say which kinds of value the field
// holds and their range (18.10.1.90).
void appendKinds(std::string& out, const CacheValueKinds& k) {
  // Blanks do not count against either flag: 3, 7 and an empty cell still give containsInteger,
  // minValue 3 and maxValue 7.
  const bool only_numbers = k.number && !k.text && !k.date && !k.logical;
  const bool only_dates = k.date && !k.text && !k.number && !k.logical;
  if (!k.text) out += " containsSemiMixedTypes=\"0\" containsString=\"0\"";
  if (k.number) out += " containsNumber=\"1\"";
  // The integers flag starts true and only a fractional number clears it, so alone it would also
  // hold for a field without numbers.
  if (only_numbers && k.integers) out += " containsInteger=\"1\"";
  if (k.date) out += " containsDate=\"1\"";
  if (only_dates) out += " containsNonDate=\"0\"";
  if (k.blank) out += " containsBlank=\"1\"";
  if ((k.text || k.logical || k.blank) && (k.number || k.date)) {
    out += " containsMixedTypes=\"1\"";
  }
  // min and max take in numbers and date serials alike, so a field holding both would mix them; a
  // range is written only when one of the two stands alone.
  if (k.any_number && only_numbers) {
    out +=
        " minValue=\"" + cacheNumberText(k.min) + "\" maxValue=\"" + cacheNumberText(k.max) + "\"";
  }
  if (k.any_number && only_dates) {
    // The upper bound is one day past the latest value: a highest serial of 45839 is written as
    // 2025-07-02T00:00:00.
    out += " minDate=\"" + cacheDateTime(k.min) + "\" maxDate=\"" + cacheDateTime(k.max + 1) + "\"";
  }
}

// A cache field; a listed one with its shared items.
void appendField(std::string& out, const CacheField& f) {
  out += "<cacheField name=\"";
  appendEscaped(out, f.name);
  out += "\" numFmtId=\"0\"><sharedItems";
  appendKinds(out, f.kinds());
  if (!f.listed) {
    out += "/></cacheField>";
    return;
  }
  out += " count=\"" + std::to_string(f.items.size()) + "\">";
  // An item's position in this list is the number the records use for it, so the items must go out
  // in stored order.
  for (const CacheItem& i : f.items) appendItem(out, i);
  out += "</sharedItems></cacheField>";
}

}  // namespace

void CacheRecordsWriter::write(const std::vector<CacheField>& fields,
                               const std::vector<SourceCell>& cells,
                               const std::vector<std::uint32_t>& items) {
  out_.raw("<r>");
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].listed) {
      out_.raw("<x v=\"");
      out_.integer(items[f]);
      out_.raw("\"/>");
    } else {
      writeValue(cells[f]);
    }
  }
  out_.raw("</r>");
}

void CacheRecordsWriter::writeValue(const SourceCell& c) {
  switch (c.kind) {
    case Kind::kText:
      out_.raw("<s v=\"");
      out_.text(c.text);
      out_.raw("\"/>");
      break;
    case Kind::kNumber:
      out_.raw("<n v=\"");
      out_.number(c.number);
      out_.raw("\"/>");
      break;
    case Kind::kDate:
    case Kind::kDateTime:
      out_.raw("<d v=\"");
      // The view lies in date_text_, which the next date overwrites, so its text has to be used
      // before then.
      out_.raw(cacheDateTime(c.number, date_text_));
      out_.raw("\"/>");
      break;
    case Kind::kLogical:
      out_.raw(c.logical ? "<b v=\"1\"/>" : "<b v=\"0\"/>");
      break;
    case Kind::kEmpty:
      out_.raw("<m/>");
      break;
  }
}

void CacheRecordsWriter::finish(std::size_t record_count) {
  out_.raw("</pivotCacheRecords>");
  // The root's opening tag is written nowhere else, so without finish the part has neither its
  // start nor its end.
  out_.head() = std::string(ooxml::kXmlDeclaration) + "<pivotCacheRecords xmlns=\"" +
                std::string(ooxml::kMain) + "\" xmlns:r=\"" + std::string(ooxml::kRelDoc) +
                "\" count=\"" + std::to_string(record_count) + "\">";
}

std::string pivotCacheDefinitionXml(const PivotCache& cache, std::string_view source_name,
                                    const std::string& records_rel_id) {
  // refreshOnLoad has the spreadsheet application rebuild the cache from the named source when the
  // workbook is opened.
  std::string out(ooxml::kXmlDeclaration);
  out += "<pivotCacheDefinition xmlns=\"" + std::string(ooxml::kMain) + "\" xmlns:r=\"" +
         std::string(ooxml::kRelDoc) + "\" r:id=\"" + records_rel_id +
         "\" refreshOnLoad=\"1\" createdVersion=\"3\" refreshedVersion=\"3\" "
         "minRefreshableVersion=\"3\" recordCount=\"" +
         std::to_string(cache.recordCount()) +
         "\"><cacheSource type=\"worksheet\"><worksheetSource name=\"";
  appendEscaped(out, source_name);
  out += "\"/></cacheSource><cacheFields count=\"" + std::to_string(cache.fields().size()) + "\">";
  for (const CacheField& f : cache.fields()) appendField(out, f);
  out += "</cacheFields></pivotCacheDefinition>";
  return out;
}

}  // namespace kex::report
