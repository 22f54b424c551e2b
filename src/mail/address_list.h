// Mail address lists as RFC 5322 section 3.4 writes them: mailboxes
// ("Ana <ana@x.uy>", "\"Pérez, Carla\" <carla@x.uy>", "luis@y.uy"), comments
// in parentheses, groups ("Ventas: a@x.uy, b@x.uy;"), separated by "," and,
// as the suite's users also write them, by ";".
//
//   parseAddressList("\"Pérez, Carla\" <carla@x.uy>; jose@x.uy")
//     -> {{"Pérez, Carla", "carla@x.uy"}, {"", "jose@x.uy"}}
//
// Texts are Latin-1. A group's name is dropped and its members kept; a
// comment is dropped. Line breaks count as blanks (RFC 5322 unfolding).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace kex::util {

struct MailAddress {
  std::string name;     // the display name, unquoted; "" when there is none
  std::string address;  // the bare address (local@domain): what goes to the envelope
  friend bool operator==(const MailAddress&, const MailAddress&) = default;
};

// The mailboxes of a list, in order; empty items are skipped. Fails
// (kInvalid, naming the list and what is wrong) for an unclosed quote,
// comment or angle bracket, an item that is no address (words without angle
// brackets, no "@", a blank or a byte outside ASCII in the address).
[[nodiscard]] Result<std::vector<MailAddress>> parseAddressList(std::string_view latin1);

// Exactly one mailbox (a sender): fails as above, and for none or several.
[[nodiscard]] Result<MailAddress> parseMailbox(std::string_view latin1);

// A mailbox as a header writes it: the bare address without a name; with
// one, the name as atoms, as a quoted string when it holds specials, or as
// RFC 2047 encoded words when it is not plain ASCII; then "<address>".
std::string formatMailbox(const MailAddress& mailbox);

// The mailboxes joined by ", ", folded before a mailbox that would make the
// line longer than 78 characters (RFC 5322 2.1.1). `header_name` is the
// name the value follows ("To"), counted in the first line's length.
std::string formatAddressList(const std::vector<MailAddress>& list, std::string_view header_name);

}  // namespace kex::util
