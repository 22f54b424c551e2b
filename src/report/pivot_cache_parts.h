// The two parts of the pivot cache (ECMA-376 Part 1, 18.10): its records
// (xl/pivotCache/pivotCacheRecordsN.xml, one record per row of the range,
// written while the cache is built) and its definition
// (pivotCacheDefinitionN.xml: its source and its cache fields).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/part_stream.h"
#include "report/pivot_cache.h"

namespace kex::report {

// Writes the records part row by row into a (spooled) part stream.
class CacheRecordsWriter {
 public:
  explicit CacheRecordsWriter(PartStream& out) : out_(out) {}
  // One record: a listed field's item number, another field's value.
  void write(const std::vector<CacheField>& fields, const std::vector<SourceCell>& cells,
             const std::vector<std::uint32_t>& items);
  // Closes the part; its head, read first, carries the count known only now.
  void finish(std::size_t record_count);

 private:
  void writeValue(const SourceCell& c);
  PartStream& out_;
  CacheDateTimeText date_text_;
};

// The definition part of a built cache over the defined name `source_name`,
// its records part being the relationship `records_rel_id`.
std::string pivotCacheDefinitionXml(const PivotCache& cache, std::string_view source_name,
                                    const std::string& records_rel_id);

}  // namespace kex::report
