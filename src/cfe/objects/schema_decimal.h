// The text of a number member as the schemas' xs:decimal types take it.
//
// A member's type gives its fraction digits and total digits (MontoType
// 17 and 2, PrecioUnitarioType 17 and 6, CantType 17 and 3, the integer
// types 0 fraction digits). The double is first taken as the shortest
// decimal text that reads back as the same double (9922191973.04 is
// "9922191973.04", not the 9922191973.0400009155... it holds), then rounded
// half away from zero on that text to the type's fraction digits, so that
// no ulp of binary arithmetic moves the last digit. The text has no
// exponent, and trailing zeros of the fraction and a bare point are dropped
// ("12.5", "3", "-0.25").
#pragma once

#include <string>

#include "base/status.h"

namespace kex::cfe {

// The digits a member's schema type allows; fraction -1: the schemas give
// none (the member is written with up to six decimals), total 0: no limit.
struct DecimalDigits {
  int total = 0;
  int fraction = -1;
};

// The value's text at the type's digits; kInvalid, naming the value and the
// digits, when its integer part needs more than total - fraction digits or
// it is not a finite number.
[[nodiscard]] Result<std::string> schemaDecimalText(double value, DecimalDigits digits);

}  // namespace kex::cfe
