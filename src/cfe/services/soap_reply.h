// What a web service's reply says when it is not the answer a caller
// wanted: the faultstring of a SOAP 1.1 fault, or why the wanted element is
// not there. Replies are outside input: what is taken from them is kept to
// one line of bounded length before it goes into a reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/status.h"

namespace kex::cfe {

inline constexpr std::size_t kMaxShownReply = 300;

// The content of the first faultstring element of the reply (with or
// without a namespace prefix), its character references decoded, as
// oneLine gives it; "" when the reply holds none.
std::string soapFaultText(std::string_view reply);

// The text on one line: controls as blanks, runs of blanks as one, trimmed,
// and cut to kMaxShownReply characters.
std::string oneLine(std::string_view text);

// Why a reply that came back (Latin-1) lacks the element a caller wanted:
// it is empty, it is not a SOAP envelope (its first characters shown), it
// is a SOAP fault (its faultstring), or the element is missing.
[[nodiscard]] Status replyWithout(std::string_view element, std::string_view reply);

}  // namespace kex::cfe
