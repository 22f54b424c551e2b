// The central bank's exchange rate of one currency on one date, asked of
// its rate web service (setting BcuEndpoint, an https URL) in an unsigned
// SOAP call.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace kex::cfe {

// The request envelope: two lines, the date inserted unchanged as first
// and last day of the period.
std::string exchangeRateEnvelope(std::string_view date);

// The value of a reply's first TCC read as a decimal number with a point,
// or why there is none (no TCC, not a finite number).
[[nodiscard]] Result<double> readExchangeRate(std::string_view reply);
// The same, 0 when there is none.
double exchangeRateOf(std::string_view reply);

// The rate (the reply's first TCC, read with a point); -1 when no SOAP
// caller can be made (BcuEndpoint missing or not https), 0 when the call
// fails or the reply holds no rate; each failure after its reason on the
// status line (and in xLastError).
double xgetCot(std::string_view date, std::string_view ruc);

}  // namespace kex::cfe
