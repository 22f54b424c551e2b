/*
 * Default date-time answer for rows without T columns: a default-constructed DateTime.
 */
#include "table/row.h"

namespace kex::table {

DateTime RowAccessor::dateTime(std::size_t) const { return DateTime(); }

}  // namespace kex::table
