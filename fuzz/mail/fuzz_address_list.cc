// Address lists of any text: whatever the parser accepts holds addresses
// an SMTP command can carry (ASCII, no blank outside quotes, no angle
// bracket, one "@"), and the list as a header writes it reads back to the
// same mailboxes, with every header line within 998 characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mail/address_list.h"

namespace {

bool fitsAnEnvelope(const std::string& address) {
  bool quoted = false;
  int ats = 0;
  for (std::size_t i = 0; i < address.size(); ++i) {
    const auto c = static_cast<unsigned char>(address[i]);
    if (c < 32 || c > 126 || c == '<' || c == '>') return false;
    if (c == '\\' && quoted) {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == ' ') return false;
      if (c == '@') ++ats;
    }
  }
  return !quoted && ats == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto parsed = kex::util::parseAddressList(input);
  if (!parsed.ok()) {
    if (parsed.reason().empty()) __builtin_trap();
    return 0;
  }
  bool encoded = false;
  for (const kex::util::MailAddress& m : *parsed) {
    if (!fitsAnEnvelope(m.address)) __builtin_trap();
    for (unsigned char c : m.name) encoded = encoded || c < 32 || c > 126;
    encoded = encoded || m.name.find("=?") != std::string::npos;
  }
  const std::string header = kex::util::formatAddressList(*parsed, "To");
  for (std::size_t at = 0, next; at <= header.size(); at = next + 2) {
    next = header.find("\r\n", at);
    if (next == std::string::npos) next = header.size();
    if (next - at > 998) __builtin_trap();
    if (header.substr(at, next - at).find_first_of("\r\n") != std::string::npos) __builtin_trap();
  }
  const auto back = kex::util::parseAddressList(header);
  if (!back.ok() || back->size() != parsed->size()) __builtin_trap();
  for (std::size_t i = 0; i < back->size(); ++i) {
    if ((*back)[i].address != (*parsed)[i].address) __builtin_trap();
    // Encoded words are the reader's to decode; plain names read back.
    if (!encoded && (*back)[i].name != (*parsed)[i].name) __builtin_trap();
  }
  return 0;
}
