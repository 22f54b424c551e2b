/*
 * Compares two values in two separate ways: an equality test that can decline to answer, and an
 * order for sorting. Equality settles null first, then demands equal kinds, then compares the
 * contents, applying the caller's rule to texts. Sorting ranks the kinds first and looks at the
 * contents when the ranks tie; the sort direction touches that second step alone.
 */
#include "values/value_compare.h"

#include <string_view>

#include "base/latin1.h"

namespace kex::util {
namespace {

int kindRank(char kind) {
  switch (kind) {
    case 'N':
      return 0;
    case 'D':
      return 1;
    case 'T':
      return 2;
    case 'C':
      return 3;
    case 'L':
      return 4;
    case 'X':
      return 5;
    case 'O':
      return 6;
    default:
      return 7;
  }
}

template <class T>
int threeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(double a, double b) {
  // NaN after every number, so that the order stays a strict weak order.
  const bool an = a != a, bn = b != b;
  if (an || bn) return threeWay(an, bn);
  return threeWay(a, b);
}

int compareSameKind(const Value& a, const Value& b) {
  switch (a.kind()) {
    case 'N':
      return compareNumbers(a.number(), b.number());
    case 'D':
      return threeWay(a.date(), b.date());
    case 'T':
      return threeWay(a.dateTime(), b.dateTime());
    case 'C': {
      const int c = std::string_view(a.text()).compare(b.text());  // unsigned bytes
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case 'L':
      return threeWay(a.logical(), b.logical());
    // Two nulls or two objects tie here, so a stable sort leaves them in their existing order.
    default:
      return 0;
  }
}

}  // namespace

std::optional<bool> valuesEqual(const Value& left, const Value& right, TextRule rule) {
  // Null is settled before the kinds are compared, so null against a text answers false instead of
  // nullopt.
  if (left.isNull() || right.isNull()) return false;
  if (left.kind() != right.kind()) return std::nullopt;
  switch (left.kind()) {
    case 'C': {
      const std::string_view l = left.text(), r = right.text();
      // substr stops at the end of l: "AB" against "ABC" compares "AB" with "ABC" and gives false.
      if (rule == TextRule::kPrefix) return l.substr(0, r.size()) == r;
      return trimRight(l) == trimRight(r);
    }
    case 'N':
      return left.number() == right.number();
    case 'D':
      return left.date() == right.date();
    case 'T':
      return left.dateTime() == right.dateTime();
    case 'L':
      return left.logical() == right.logical();
    case 'O':
      return left.object() == right.object();
    default:
      return std::nullopt;
  }
}

int compareForSort(const Value& a, const Value& b, bool descending) {
  const int ra = kindRank(a.kind()), rb = kindRank(b.kind());
  // Returned before `descending` is looked at: a text against a logical ranks 3 to 4 and gives -1
  // in both directions.
  if (ra != rb) return ra < rb ? -1 : 1;
  const int c = compareSameKind(a, b);
  return descending ? -c : c;
}

}  // namespace kex::util
