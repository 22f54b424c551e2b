// Any bytes as the reply of a web service, cut as xcall, xgetCot and
// xEnvioUCFE cut it: a consultation keeps a piece of the reply that starts
// with its element, a reception reply gives its xmlData element or "", and
// the numbers come out finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cfe/services/dgi_client.h"
#include "cfe/services/exchange_rates.h"
#include "cfe/services/ucfe_inbox.h"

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
  return 0;
}
