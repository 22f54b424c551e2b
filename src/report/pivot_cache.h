// The pivot cache over "rango_tabla" (ECMA-376 Part 1, 18.10): the cache
// definition (xl/pivotCache/pivotCacheDefinitionN.xml: its source, one
// cache field per column of the range) and its records
// (pivotCacheRecordsN.xml: one record per row of the range).
//
// The cache is built in one pass over the report's rows. The fields that a
// pivot table puts on an axis list their distinct values as shared items,
// numbered in the order they first appear, and the records refer to them by
// number; the other fields hold their values in the records themselves.
// Every row is handed on, with its item numbers, to whoever summarises it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "report/part_stream.h"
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

class CacheField {
 public:
  std::string name;
  bool listed = false;  // its values are shared items
  std::vector<CacheItem> items;

  // The item number of a value (listed fields), added when new.
  std::uint32_t itemOf(const SourceCell& cell);
  void note(const SourceCell& cell);  // the kinds and range of the values
  void writeDefinition(std::string& out) const;

 private:
  std::unordered_map<std::string, std::uint32_t> index_;
  bool text_ = false, number_ = false, date_ = false, blank_ = false, logical_ = false;
  bool integers_ = true;
  double min_ = 0, max_ = 0;
  bool any_number_ = false;
};

class PivotCache {
 public:
  using RowObserver = std::function<void(const std::vector<SourceCell>& cells,
                                         const std::vector<std::uint32_t>& items)>;

  // `listed`: per source column, whether some pivot table puts it on an axis.
  PivotCache(const ReportSource& source, const std::vector<bool>& listed);

  // The pass: writes the records and hands every row on.
  void build(PartStream& records, const RowObserver& observer);
  std::string definitionXml(std::string_view source_name, const std::string& records_rel_id) const;

  const std::vector<CacheField>& fields() const { return fields_; }
  std::size_t recordCount() const { return record_count_; }

 private:
  const ReportSource& source_;
  std::vector<CacheField> fields_;
  std::size_t record_count_ = 0;
};

// A date serial as the ISO date-time the cache holds ("2025-07-01T00:00:00").
std::string cacheDateTime(double serial);

}  // namespace kex::report
