// The central bank's exchange rate of one currency on one date, asked of
// its rate web service (setting BcuEndpoint, an https URL) in an unsigned
// SOAP call.
#pragma once

#include <string>
#include <string_view>

namespace kex::cfe {

// The request envelope: two lines, the date inserted unchanged as first
// and last day of the period.
std::string exchangeRateEnvelope(std::string_view date);

// The value of a reply's first TCC read as a decimal number with a point;
// 0 when there is none or it is not a number.
double exchangeRateOf(std::string_view reply);

// The rate (the reply's first TCC, read with a point); -1 when no SOAP
// caller can be made (after the status-line message), 0 when the reply
// holds no rate.
double xgetCot(std::string_view date, std::string_view ruc);

}  // namespace kex::cfe
