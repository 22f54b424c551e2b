/*
 * Sends an envelope through a SoapCaller and reduces the reply to its CodRta number. Control runs
 * from xEnvioUCFE to inboxCall, which takes the endpoint setting chosen by the current folder, and
 * on to readInboxReplyCode. A failure on the way comes back as a Status, is reported in xEnvioUCFE
 * and becomes -1.
 */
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
#include "cfe/services/soap_reply.h"
#include "runtime/environment.h"
#include "runtime/failure_report.h"
#include "texts/xml_scanners.h"

namespace kex::cfe {

using namespace kex::literals;

std::string_view inboxEndpointSetting() {
  std::error_code ec;
  // With `ec` a folder that cannot be read gives an empty path instead of an exception, and so the
  // plain UcfeEndpoint.
  const std::string folder = std::filesystem::current_path(ec).string();
  return lower(folder).find("consolid") != std::string::npos ? "UcfeConsolidEndpoint"
                                                             : "UcfeEndpoint";
}

Result<double> readInboxReplyCode(std::string_view reply) {
  if (reply.find("CodRta") == std::string_view::npos) return replyWithout("CodRta", reply);
  std::string code = util::getValue(util::gettoken(reply, "CodRta"));
  // from_chars reads only the point: "0,5" becomes "0.5". "1.234,5" becomes "1.234.5", where
  // parsing stops at the second point and the check below refuses it.
  std::replace(code.begin(), code.end(), ',', '.');
  const std::string_view number = trim(code);
  double value = -1;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The whole text must be used up, so "12x" is refused; isfinite is there because from_chars also
  // accepts "inf" and "nan".
  if (ec == std::errc() && end == number.data() + number.size() && std::isfinite(value)) {
    return value;
  }
  return Result<double>(FailureKind::kInvalid, "el código de respuesta CodRta \"" + oneLine(code) +
                                                   std::string("\" no es un número"_l1));
}

double inboxReplyCode(std::string_view reply) {
  const Result<double> code = readInboxReplyCode(reply);
  return code ? *code : -1;
}

namespace {

// The inbox's reply code, or why there is none.
Result<double> inboxCall(std::string_view envelope) {
  auto caller = SoapCaller::create(SoapCaller::Transport::kHttpOrHttps, inboxEndpointSetting());
  if (!caller) return caller.status();
  const Config& config = Config::global();
  const Result<std::string> reply = (*caller)->callws(
      trim(config.getOr("UcfeSoapAction", "")), trim(config.getOr("CompanyRuc", "")), envelope);
  if (!reply) return reply.status();
  Result<double> code = readInboxReplyCode(*reply);
  if (!code) return code.status().within((*caller)->context());
  return code;
}

}  // namespace

double xEnvioUCFE(std::string_view envelope) {
  const Result<double> code = inboxCall(envelope);
  reportFailure(code.status());
  environment().decimals = 4;
  environment().decimal_point = '.';
  return code ? *code : -1;
}

}  // namespace kex::cfe
