// Any bytes as the reply of a web service, cut as xcall, xgetCot and
// xEnvioUCFE cut it: a consultation keeps a piece of the reply that starts
// with its element, a reception reply gives its xmlData element or "", and
// the numbers come out finite. What a failure's reason takes from the reply
// (a SOAP fault's faultstring, the reply's start) is one bounded line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cfe/services/dgi_client.h"
#include "cfe/services/exchange_rates.h"
#include "cfe/services/soap_reply.h"
#include "cfe/services/ucfe_inbox.h"

namespace {

// One line of at most `limit` characters, without controls.
bool boundedLine(std::string_view text, std::size_t limit) {
  if (text.size() > limit) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  for (const char* code : {"sobre", "statcfe", "resprep"}) {
    const std::string cut = kex::cfe::cutReply(code, reply);
    if (cut.empty()) continue;
    if (code[0] == 's' && code[1] == 'o') {
      if (cut.rfind("<xmlData", 0) != 0) std::abort();
    } else if (reply.find(cut) == std::string_view::npos) {
      std::abort();
    }
  }
  if (!std::isfinite(kex::cfe::exchangeRateOf(reply))) std::abort();
  if (!std::isfinite(kex::cfe::inboxReplyCode(reply))) std::abort();
  if (!boundedLine(kex::cfe::soapFaultText(reply), kex::cfe::kMaxShownReply)) std::abort();
  const kex::Status missing = kex::cfe::replyWithout("xmlData", reply);
  if (missing.ok() || !boundedLine(missing.reason(), 2 * kex::cfe::kMaxShownReply)) std::abort();
  return 0;
}
