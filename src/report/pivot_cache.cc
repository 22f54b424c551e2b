/*
 * Walks the report's rows once, writing a record for each and gathering what the cache definition
 * must say about the fields. A listed field turns a value into an item number through itemKey()
 * and itemOf(), while other fields write the value into the record; note() follows kinds and
 * ranges for both. definitionXml() reads the items, flags and record count that build() leaves
 * behind, so it has to be called after it.
 */
#include "report/pivot_cache.h"

#include <cmath>
#include <cstdio>

#include "base/date.h"
#include "report/package_writer.h"

namespace kex::report {

namespace {

using Kind = SourceCell::Kind;

std::string numberText(double v) {
  char s[32];
  // Fifteen digits hide binary noise: 0.1 + 0.2 reads "0.3". The records use PartStream::number()
  // instead, which keeps the exact double.
  std::snprintf(s, sizeof s, "%.15g", v);
  return s;
}

// The key of a value among a field's items: its kind and its content.
std::string itemKey(const SourceCell& c) {
  // The kind comes first so that the number 1, the logical true and the text "1" stay different
  // items. A blank adds nothing more, so the blanks of a field share one item.
  std::string key(1, static_cast<char>(c.kind));
  switch (c.kind) {
    case Kind::kText:
      key.append(c.text);
      break;
    case Kind::kNumber:
    case Kind::kDate:
    case Kind::kDateTime:
      // The raw bytes compare bit for bit, so two numbers that print alike with fifteen digits can
      // still be separate items.
      key.append(reinterpret_cast<const char*>(&c.number), sizeof c.number);
      break;
    case Kind::kLogical:
      key.push_back(c.logical ? '1' : '0');
      break;
    case Kind::kEmpty:
      break;
  }
  return key;
}

void writeValue(PartStream& out, const SourceCell& c) {
  switch (c.kind) {
    case Kind::kText:
      out.raw("<s v=\"");
      out.text(c.text);
      out.raw("\"/>");
      break;
    case Kind::kNumber:
      out.raw("<n v=\"");
      out.number(c.number);
      out.raw("\"/>");
      break;
    case Kind::kDate:
    case Kind::kDateTime:
      out.raw("<d v=\"");
      out.raw(cacheDateTime(c.number));
      out.raw("\"/>");
      break;
    case Kind::kLogical:
      out.raw(c.logical ? "<b v=\"1\"/>" : "<b v=\"0\"/>");
      break;
    case Kind::kEmpty:
      out.raw("<m/>");
      break;
  }
}

// The counterpart of writeValue() for the definition, which is built as a string and not in a
// PartStream.
void appendItem(std::string& out, const CacheItem& i) {
  switch (i.kind) {
    case Kind::kText:
      out += "<s v=\"";
      appendEscaped(out, i.text);
      out += "\"/>";
      break;
    case Kind::kNumber:
      out += "<n v=\"" + numberText(i.number) + "\"/>";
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

}  // namespace

std::string cacheDateTime(double serial) {
  // floor, not truncation, keeps the fraction from going negative: -0.25 is day -1 with 0.75 of a
  // day, 18:00:00.
  const double days = std::floor(serial);
  const int seconds = static_cast<int>(std::lround((serial - days) * 86400));
  // Serial 25569 is 1970-01-01.
  static const Date kUnixEpoch = Date::fromCivil(1970, 1, 1);
  // Serial 45839.75 is 20270 days after the epoch, 2025-07-01, and its fraction is 64800 seconds,
  // so the result is "2025-07-01T18:00:00".
  const std::string date = kUnixEpoch.addDays(static_cast<std::int64_t>(days) - 25569).iso();
  char time[32];
  std::snprintf(time, sizeof time, "T%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return date + time;
}

std::string CacheItem::label() const {
  switch (kind) {
    case Kind::kText:
      return text;
    case Kind::kNumber:
      return numberText(number);
    case Kind::kDate:
    case Kind::kDateTime:
      // Only the ten characters of the date are kept, so the date-times of one day answer to the
      // same name in a declaration.
      return cacheDateTime(number).substr(0, 10);
    case Kind::kLogical:
      return logical ? "VERDADERO" : "FALSO";
    case Kind::kEmpty:
      break;
  }
  return "(en blanco)";
}

std::uint32_t CacheField::itemOf(const SourceCell& c) {
  // The number offered is the place the new item will take in items. index_ and items must grow
  // together, or the numbers already written in records would point at other values.
  auto [it, added] = index_.try_emplace(itemKey(c), static_cast<std::uint32_t>(items.size()));
  if (added) items.push_back({c.kind, std::string(c.text), c.number, c.logical});
  return it->second;
}

void CacheField::note(const SourceCell& c) {
  switch (c.kind) {
    case Kind::kText:
      text_ = true;
      break;
    case Kind::kNumber:
      number_ = true;
      if (c.number != std::floor(c.number)) integers_ = false;
      // min_ and max_ start at 0. Without the any_number_ test a field holding 5 and 7 would get 0
      // as its minimum.
      if (!any_number_ || c.number < min_) min_ = c.number;
      if (!any_number_ || c.number > max_) max_ = c.number;
      any_number_ = true;
      break;
    case Kind::kDate:
    case Kind::kDateTime:
      date_ = true;
      if (!any_number_ || c.number < min_) min_ = c.number;
      if (!any_number_ || c.number > max_) max_ = c.number;
      any_number_ = true;
      break;
    case Kind::kLogical:
      logical_ = true;
      break;
    case Kind::kEmpty:
      blank_ = true;
      break;
  }
}

void CacheField::writeDefinition(std::string& out) const {
  out += "<cacheField name=\"";
  appendEscaped(out, name);
  out += "\" numFmtId=\"0\"><sharedItems";
  // The attributes say which kinds of value the field holds (18.10.1.90).
  const bool only_numbers = number_ && !text_ && !date_ && !logical_;
  const bool only_dates = date_ && !text_ && !number_ && !logical_;
  if (!text_) out += " containsSemiMixedTypes=\"0\" containsString=\"0\"";
  if (number_) out += " containsNumber=\"1\"";
  if (only_numbers && integers_) out += " containsInteger=\"1\"";
  if (date_) out += " containsDate=\"1\"";
  if (only_dates) out += " containsNonDate=\"0\"";
  if (blank_) out += " containsBlank=\"1\"";
  if ((text_ || logical_ || blank_) && (number_ || date_)) out += " containsMixedTypes=\"1\"";
  if (any_number_ && only_numbers) {
    out += " minValue=\"" + numberText(min_) + "\" maxValue=\"" + numberText(max_) + "\"";
  }
  if (any_number_ && only_dates) {
    // The end of the range is one day past the last value: dates up to 2025-07-01 give a maxDate
    // of 2025-07-02T00:00:00.
    out += " minDate=\"" + cacheDateTime(min_) + "\" maxDate=\"" + cacheDateTime(max_ + 1) + "\"";
  }
  if (!listed) {
    out += "/></cacheField>";
    return;
  }
  out += " count=\"" + std::to_string(items.size()) + "\">";
  // Written in the order of their numbers, because the records refer to an item by its place in
  // this list. Sorting for display is done by PivotTable through ranks.
  for (const CacheItem& i : items) appendItem(out, i);
  out += "</sharedItems></cacheField>";
}

PivotCache::PivotCache(const ReportSource& source, const std::vector<bool>& listed)
    : source_(source) {
  for (std::size_t i = 0; i < source.columns().size(); ++i) {
    CacheField f;
    f.name = source.columns()[i].heading;
    // A `listed` shorter than the columns leaves the remaining fields unlisted.
    f.listed = i < listed.size() && listed[i];
    fields_.push_back(std::move(f));
  }
}

void PivotCache::build(PartStream& out, const RowObserver& observer) {
  std::vector<SourceCell> cells;
  // The entries of unlisted fields stay 0 and mean nothing. Both vectors are reused from row to
  // row, so an observer must copy what it wants to keep.
  std::vector<std::uint32_t> items(fields_.size(), 0);
  source_.forEachRow([&](std::size_t row) {
    source_.cells(row, cells);
    out.raw("<r>");
    for (std::size_t f = 0; f < fields_.size(); ++f) {
      CacheField& field = fields_[f];
      const SourceCell& c = cells[f];
      field.note(c);
      if (field.listed) {
        items[f] = field.itemOf(c);
        out.raw("<x v=\"");
        out.integer(items[f]);
        out.raw("\"/>");
      } else {
        writeValue(out, c);
      }
    }
    out.raw("</r>");
    ++record_count_;
    // Called after the item numbers are assigned, so the observer can look each of them up in
    // fields() at once.
    observer(cells, items);
  });
  out.raw("</pivotCacheRecords>");
  // The count is known only now: it goes into the head, read first.
  std::string& head = out.head();
  // The head is kept apart from the body, so it can be set even when the records have already gone
  // to the spool file.
  head = std::string(ooxml::kXmlDeclaration) + "<pivotCacheRecords xmlns=\"" +
         std::string(ooxml::kMain) + "\" xmlns:r=\"" + std::string(ooxml::kRelDoc) + "\" count=\"" +
         std::to_string(record_count_) + "\">";
}

std::string PivotCache::definitionXml(std::string_view source_name,
                                      const std::string& records_rel_id) const {
  std::string out(ooxml::kXmlDeclaration);
  out += "<pivotCacheDefinition xmlns=\"" + std::string(ooxml::kMain) + "\" xmlns:r=\"" +
         std::string(ooxml::kRelDoc) + "\" r:id=\"" + records_rel_id +
         "\" refreshOnLoad=\"1\" createdVersion=\"3\" refreshedVersion=\"3\" "
         "minRefreshableVersion=\"3\" recordCount=\"" +
         std::to_string(record_count_) +
         "\"><cacheSource type=\"worksheet\"><worksheetSource name=\"";
  appendEscaped(out, source_name);
  out += "\"/></cacheSource><cacheFields count=\"" + std::to_string(fields_.size()) + "\">";
  for (const CacheField& f : fields_) f.writeDefinition(out);
  out += "</cacheFields></pivotCacheDefinition>";
  return out;
}

}  // namespace kex::report
