#include "cfe/services/exchange_rates.h"

#include <charconv>
#include <cmath>

#include "base/latin1.h"
#include "cfe/pki/xml_signing.h"
#include "cfe/services/soap_client.h"
#include "cfe/services/soap_reply.h"
#include "runtime/failure_report.h"
#include "texts/xml_scanners.h"

namespace kex::cfe {

using namespace kex::literals;

std::string exchangeRateEnvelope(std::string_view date) {
  std::string out = "<soapenv:Envelope xmlns:soapenv=\"";
  out += uri::kSoapEnv;
  out += "\" xmlns:cot=\"Cotiza\">\n";
  out += "<soapenv:Header/><soapenv:Body><cot:wsbcucotizaciones.Execute>";
  out += "<cot:Entrada><cot:Moneda><cot:item>2225</cot:item></cot:Moneda><cot:FechaDesde>";
  out += date;
  out += "</cot:FechaDesde><cot:FechaHasta>";
  out += date;
  out += "</cot:FechaHasta><cot:Grupo>?</cot:Grupo></cot:Entrada>";
  out += "</cot:wsbcucotizaciones.Execute></soapenv:Body></soapenv:Envelope>";
  return out;
}

Result<double> readExchangeRate(std::string_view reply) {
  const std::string element = util::gettoken(reply, "TCC");
  if (element.empty()) return replyWithout("TCC", reply);
  const std::string text = util::getValue(element);
  const std::string_view rate = trim(text);
  double value = 0;
  const auto [end, ec] = std::from_chars(rate.data(), rate.data() + rate.size(), value);
  if (ec == std::errc() && end == rate.data() + rate.size() && std::isfinite(value)) return value;
  return Result<double>(FailureKind::kInvalid, "el tipo de cambio TCC \"" + oneLine(text) +
                                                   std::string("\" no es un número"_l1));
}

double exchangeRateOf(std::string_view reply) {
  const Result<double> rate = readExchangeRate(reply);
  return rate ? *rate : 0;
}

double xgetCot(std::string_view date, std::string_view ruc) {
  auto caller = SoapCaller::create(SoapCaller::Transport::kHttps, "BcuEndpoint");
  if (!caller) {
    reportFailure(caller.status());
    return -1;
  }
  const Result<std::string> reply =
      (*caller)->callws("Cotizaaction/AWSBCUCOTIZACIONES.Execute", ruc, exchangeRateEnvelope(date));
  if (!reply) {
    reportFailure(reply.status());
    return 0;
  }
  const Result<double> rate = readExchangeRate(*reply);
  if (!rate) {
    reportFailure(rate.status().within((*caller)->context()));
    return 0;
  }
  return *rate;
}

}  // namespace kex::cfe
