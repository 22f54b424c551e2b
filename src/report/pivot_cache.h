// The pivot cache over "rango_tabla" (ECMA-376 Part 1, 18.10): one cache
// field per column of the range, one record per row. Its two parts, the
// definition and the records, are written by pivot_cache_parts.h.
//
// The cache is built in one pass over the report's rows. The fields that a
// pivot table puts on an axis list their distinct values as shared items,
// numbered in the order they first appear, and the records refer to them by
// number; the other fields hold their values in the records themselves.
// Every row is handed on, with its item numbers, to whoever writes its
// record or summarises it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "report/report_source.h"

namespace kex::report {

// One distinct value of a field as the report sheet shows it.
struct CacheItem {
  SourceCell::Kind kind = SourceCell::Kind::kEmpty;
  std::string text;
  double number = 0;
  bool logical = false;
  // The text by which declarations name the item.
  std::string label() const;
};

// Which kinds of value a field holds, and the range of its numbers and
// dates.
struct CacheValueKinds {
  bool text = false, number = false, date = false, blank = false, logical = false;
  bool integers = true;  // every number is whole
  bool any_number = false;
  double min = 0, max = 0;
};

class CacheField {
 public:
  std::string name;
  bool listed = false;  // its values are shared items
  std::vector<CacheItem> items;

  // The item number of a value (listed fields), added when new.
  std::uint32_t itemOf(const SourceCell& cell);
  void note(const SourceCell& cell);  // the kinds and range of the values
  const CacheValueKinds& kinds() const { return kinds_; }

 private:
  std::unordered_map<std::string, std::uint32_t> index_;
  std::string key_;  // the key of the value looked up, kept to spare allocations
  CacheValueKinds kinds_;
};

class PivotCache {
 public:
  using RowObserver = std::function<void(const std::vector<SourceCell>& cells,
                                         const std::vector<std::uint32_t>& items)>;

  // `listed`: per source column, whether some pivot table puts it on an axis.
  PivotCache(const ReportSource& source, const std::vector<bool>& listed);

  // The pass: notes the kinds and items of every row's values and hands the
  // row on.
  void build(const RowObserver& observer);

  const std::vector<CacheField>& fields() const { return fields_; }
  std::size_t recordCount() const { return record_count_; }

 private:
  const ReportSource& source_;
  std::vector<CacheField> fields_;
  std::size_t record_count_ = 0;
};

// A date serial as the ISO date-time the cache holds ("2025-07-01T00:00:00").
std::string cacheDateTime(double serial);
// The same written into `text`, for a record of every row.
using CacheDateTimeText = std::array<char, 24>;
std::string_view cacheDateTime(double serial, CacheDateTimeText& text);
// A number as the cache's shared items and ranges hold it.
std::string cacheNumberText(double v);

}  // namespace kex::report
