/*
 * Turns the report's rows into cache fields in a single pass and hands each row, with its item
 * numbers, to an observer. A cell's kind and range are noted first; in a listed field its item is
 * then looked up or added through a key map, so the item already exists when the observer gets its
 * number.
 */
#include "report/pivot_cache.h"

#include <cmath>
#include <cstdio>

#include "base/date.h"
#include "base/iso_date.h"

namespace kex::report {

namespace {

using Kind = SourceCell::Kind;

// The key of a value among a field's items: its kind and its content,
// built into `key` (a buffer kept from row to row).
void itemKey(const SourceCell& c, std::string& key) {
  // The kind leads the key to keep equal contents of different kinds apart: the number 45839 and
  // the date 45839 are two items. An empty cell's key is the kind alone, so the blanks of a field
  // share one item.
  key.assign(1, static_cast<char>(c.kind));
  switch (c.kind) {
    case Kind::kText:
      key.append(c.text);
      break;
    case Kind::kNumber:
    case Kind::kDate:
    case Kind::kDateTime:
      // The raw bytes keep every bit, so numbers that differ beyond 15 digits are separate items
      // although cacheNumberText can print them alike.
      key.append(reinterpret_cast<const char*>(&c.number), sizeof c.number);
      break;
    case Kind::kLogical:
      key.push_back(c.logical ? '1' : '0');
      break;
    case Kind::kEmpty:
      break;
  }
}

// Two digits of a number below 100.
char* twoDigits(char* out, int v) {
  out[0] = static_cast<char>('0' + v / 10);
  out[1] = static_cast<char>('0' + v % 10);
  return out + 2;
}

void noteRange(CacheValueKinds& k, double v) {
  // min and max start at 0, so the first value must replace both; any_number is set last because
  // both tests read it.
  if (!k.any_number || v < k.min) k.min = v;
  if (!k.any_number || v > k.max) k.max = v;
  k.any_number = true;
}

}  // namespace

std::string cacheNumberText(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.15g", v);
  return s;
}

std::string_view cacheDateTime(double serial, CacheDateTimeText& text) {
  double days = std::floor(serial);
  // Serial 45839.75 gives 64800 seconds, hence 2025-07-01T18:00:00. As floor rounds down, -0.25 is
  // day -1 at 18:00 and the seconds are not negative.
  int seconds = static_cast<int>(std::lround((serial - days) * 86400));
  // A time that rounds up to midnight is the start of the next day.
  if (seconds == 86400) {
    days += 1;
    seconds = 0;
  }
  // Serial 25569 is 1970-01-01.
  static const Date kUnixEpoch = Date::fromCivil(1970, 1, 1);
  const Date date = kUnixEpoch.addDays(static_cast<std::int64_t>(days) - 25569);
  // A day outside the calendar has no date part, only the time.
  char* out = text.data();
  if (!date.empty()) {
    out = writeIsoDate(date.civil(), out);
  }
  *out++ = 'T';
  out = twoDigits(out, seconds / 3600);
  *out++ = ':';
  out = twoDigits(out, seconds / 60 % 60);
  *out++ = ':';
  out = twoDigits(out, seconds % 60);
  return {text.data(), static_cast<std::size_t>(out - text.data())};
}

std::string cacheDateTime(double serial) {
  CacheDateTimeText text;
  return std::string(cacheDateTime(serial, text));
}

std::string CacheItem::label() const {
  switch (kind) {
    case Kind::kText:
      return text;
    case Kind::kNumber:
      return cacheNumberText(number);
    case Kind::kDate:
    case Kind::kDateTime:
      return cacheDateTime(number).substr(0, 10);
    case Kind::kLogical:
      return logical ? "VERDADERO" : "FALSO";
    case Kind::kEmpty:
      break;
  }
  return "(en blanco)";
}

std::uint32_t CacheField::itemOf(const SourceCell& c) {
  itemKey(c, key_);
  if (auto it = index_.find(key_); it != index_.end()) return it->second;
  // The new number is the list's size before the push, which keeps index_ and items in step: with
  // three items stored, the next is number 3.
  const auto item = static_cast<std::uint32_t>(items.size());
  index_.emplace(key_, item);
  items.push_back({c.kind, std::string(c.text), c.number, c.logical});
  return item;
}

void CacheField::note(const SourceCell& c) {
  switch (c.kind) {
    case Kind::kText:
      kinds_.text = true;
      break;
    case Kind::kNumber:
      kinds_.number = true;
      if (c.number != std::floor(c.number)) kinds_.integers = false;
      noteRange(kinds_, c.number);
      break;
    case Kind::kDate:
    case Kind::kDateTime:
      kinds_.date = true;
      noteRange(kinds_, c.number);
      break;
    case Kind::kLogical:
      kinds_.logical = true;
      break;
    case Kind::kEmpty:
      kinds_.blank = true;
      break;
  }
}

PivotCache::PivotCache(const ReportSource& source, const std::vector<bool>& listed)
    : source_(source) {
  for (std::size_t i = 0; i < source.columns().size(); ++i) {
    CacheField f;
    f.name = source.columns()[i].heading;
    f.listed = i < listed.size() && listed[i];
    fields_.push_back(std::move(f));
  }
}

void PivotCache::build(const RowObserver& observer) {
  std::vector<SourceCell> cells;
  // Unlisted fields keep 0 here for every row, so a number means something only where the field is
  // listed.
  std::vector<std::uint32_t> items(fields_.size(), 0);
  source_.forEachRow([&](std::size_t row) {
    source_.cells(row, cells);
    for (std::size_t f = 0; f < fields_.size(); ++f) {
      CacheField& field = fields_[f];
      field.note(cells[f]);
      if (field.listed) items[f] = field.itemOf(cells[f]);
    }
    ++record_count_;
    observer(cells, items);
  });
}

}  // namespace kex::report
