// The pivot table definition part (xl/pivotTables/pivotTableN.xml,
// ECMA-376 Part 1, 18.10.1.73) of a laid-out pivot table: its location on
// the sheet, its fields with their items, the lines of its axes, its page
// and data fields.
#pragma once

#include <string>

#include "report/pivot_table.h"
#include "report/styles_part.h"

namespace kex::report {

// The part of `table` (after render, at `placement`) over the cache
// `cache_id`; the data fields' number formats are registered in `styles`.
std::string pivotTableDefinitionXml(const PivotTable& table, int cache_id,
                                    const PivotPlacement& placement, StylesPart& styles);

}  // namespace kex::report
