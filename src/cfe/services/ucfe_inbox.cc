#include "cfe/services/ucfe_inbox.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/config.h"
#include "base/latin1.h"
#include "cfe/services/soap_client.h"
#include "runtime/environment.h"
#include "runtime/status_line.h"
#include "texts/xml_scanners.h"

namespace kex::cfe {

std::string_view inboxEndpointSetting() {
  std::error_code ec;
  const std::string folder = std::filesystem::current_path(ec).string();
  return lower(folder).find("consolid") != std::string::npos ? "UcfeConsolidEndpoint"
                                                             : "UcfeEndpoint";
}

double inboxReplyCode(std::string_view reply) {
  if (reply.find("CodRta") == std::string_view::npos) return -1;
  std::string code = util::getValue(util::gettoken(reply, "CodRta"));
  std::replace(code.begin(), code.end(), ',', '.');
  const std::string_view number = trim(code);
  double value = -1;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  return ec == std::errc() && end == number.data() + number.size() && std::isfinite(value) ? value
                                                                                           : -1;
}

double xEnvioUCFE(std::string_view envelope) {
  double code = -1;
  if (auto caller =
          SoapCaller::create(SoapCaller::Transport::kHttpOrHttps, inboxEndpointSetting())) {
    const Config& config = Config::global();
    code = inboxReplyCode(caller->callws(trim(config.getOr("UcfeSoapAction", "")),
                                         trim(config.getOr("CompanyRuc", "")), envelope));
  } else {
    showStatus(Value(kNoSoapCallerMessage));
  }
  environment().decimals = 4;
  environment().decimal_point = '.';
  return code;
}

}  // namespace kex::cfe
