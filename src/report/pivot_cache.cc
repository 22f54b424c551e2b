#include "report/pivot_cache.h"

#include <cmath>
#include <cstdio>

#include "base/date.h"

namespace kex::report {

namespace {

using Kind = SourceCell::Kind;

// The key of a value among a field's items: its kind and its content.
std::string itemKey(const SourceCell& c) {
  std::string key(1, static_cast<char>(c.kind));
  switch (c.kind) {
    case Kind::kText:
      key.append(c.text);
      break;
    case Kind::kNumber:
    case Kind::kDate:
    case Kind::kDateTime:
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

void noteRange(CacheValueKinds& k, double v) {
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

std::string cacheDateTime(double serial) {
  const double days = std::floor(serial);
  const int seconds = static_cast<int>(std::lround((serial - days) * 86400));
  // Serial 25569 is 1970-01-01.
  static const Date kUnixEpoch = Date::fromCivil(1970, 1, 1);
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
  auto [it, added] = index_.try_emplace(itemKey(c), static_cast<std::uint32_t>(items.size()));
  if (added) items.push_back({c.kind, std::string(c.text), c.number, c.logical});
  return it->second;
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
