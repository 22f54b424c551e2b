// Comparison of values as the containers and scanners need it.
//
// Two rules compare texts. The process-wide rule is the prefix rule: a text
// equals another when it begins with it, so an empty right-hand text matches
// every text and "ABC" equals "AB" but "AB" does not equal "AB  ". The exact
// rule compares whole texts with trailing blanks ignored on both sides, so
// "AB" equals "AB  " and not "ABC".
#pragma once

#include <optional>

#include "base/value.h"

namespace kex::util {

enum class TextRule { kPrefix, kExact };

// The rule that this program leaves in force everywhere.
inline constexpr TextRule kProcessTextRule = TextRule::kPrefix;

// Whether `left` equals `right`. Values of different kinds (a date against a
// date-time, a text against a logical) cannot be compared: nullopt, which
// callers report as a failure. Null on either side compares as not equal, as
// in the runtime, where a comparison with null is never true. Objects are
// equal when they are the same object.
std::optional<bool> valuesEqual(const Value& left, const Value& right, TextRule rule);

// The order of `sort`: negative when a goes before b ascending. Values of
// one kind compare by value (texts byte by byte, case-sensitively; false
// before true; the empty date first); values of different kinds keep one
// fixed order whatever the direction: numbers, dates, date-times, texts,
// logicals, null, objects. So unwritten cells (logical false) stay after the
// data of a text, number or date column in both directions.
int compareForSort(const Value& a, const Value& b, bool descending);

}  // namespace kex::util
