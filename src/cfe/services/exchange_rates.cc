#include "cfe/services/exchange_rates.h"

#include <charconv>
#include <cmath>

#include "base/latin1.h"
#include "cfe/pki/xml_signing.h"
#include "cfe/services/soap_client.h"
#include "runtime/status_line.h"
#include "texts/xml_scanners.h"

namespace kex::cfe {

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

double exchangeRateOf(std::string_view reply) {
  const std::string text = util::getValue(util::gettoken(reply, "TCC"));
  const std::string_view rate = trim(text);
  double value = 0;
  const auto [end, ec] = std::from_chars(rate.data(), rate.data() + rate.size(), value);
  return ec == std::errc() && end == rate.data() + rate.size() && std::isfinite(value) ? value : 0;
}

double xgetCot(std::string_view date, std::string_view ruc) {
  auto caller = SoapCaller::create(SoapCaller::Transport::kHttps, "BcuEndpoint");
  if (!caller) {
    showStatus(Value(kNoSoapCallerMessage));
    return -1;
  }
  return exchangeRateOf(
      caller->callws("Cotizaaction/AWSBCUCOTIZACIONES.Execute", ruc, exchangeRateEnvelope(date)));
}

}  // namespace kex::cfe
