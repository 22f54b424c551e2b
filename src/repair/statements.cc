/*
 * Ties a document key to three consecutive parameters: bound once when a statement is declared,
 * then given new values before each fetch.
 */
#include "repair/statements.h"

namespace kex::repair {

using data::CType;
using data::SqlType;

void bindDocumentKey(int handle, int first) {
  // The order must match the question marks in the SQL text, and setDocumentKey counts positions
  // the same way.
  data::bindParameter(handle, first, CType::kText, SqlType::kText, 0, 0, kDocumentTypeWidth);
  data::bindParameter(handle, first + 1, CType::kLong, SqlType::kNumeric, 7);
  data::bindParameter(handle, first + 2, CType::kLong, SqlType::kNumeric, 6);
}

void setDocumentKey(int handle, int first, std::string_view type, std::int32_t number,
                    std::int32_t supplier) {
  data::setParameter(handle, first, type, kDocumentTypeWidth);
  data::setParameter(handle, first + 1, number);
  data::setParameter(handle, first + 2, supplier);
}

}  // namespace kex::repair
