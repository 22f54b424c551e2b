// The SOAP 1.1 caller of the web-service clients, over libcurl: the
// platform component behind `xcall`, `xgetCot` and `xEnvioUCFE`.
//
// A caller is made for each call. Its endpoint `wsurl` starts as the value
// of an endpoint setting (by default DgiTestEndpoint; no address is built
// in) and may be set afterwards. `callws` posts the envelope with its
// SOAPAction and gives back the reply, or "" on any failure: transport
// errors, time-outs, an untrusted server and HTTP errors (a SOAP fault
// comes with status 500) alike.
//
// Settings (the program's configuration, none with a built-in value):
//   SoapCaFile         the certificates to trust instead of the system's
//   SoapConnectTimeout seconds to wait for the connection (default 15)
//   SoapTimeout        seconds for the whole call (default 60)
//   SoapSendRuc        when on (1, true, yes, on, S, si), the RUC text goes
//                      along as the HTTP header X-RUC; otherwise it is not sent
// The server's certificate is always verified, host name included; no
// redirect is followed. Nothing about a call is logged.
//
// Texts are Latin-1: the envelope is sent as UTF-8 (the encoding its XML
// declaration names) and the reply, UTF-8 unless its Content-Type names
// ISO-8859-1, comes back as Latin-1.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kex::cfe {

// The status-line text when no caller can be made.
inline constexpr std::string_view kNoSoapCallerMessage =
    "En este Puesto no ha sido Registrada la Biblioteca para consumir WebServices";

class SoapCaller {
 public:
  // The schemes an endpoint may use: the tax authority and the central
  // bank are reached over HTTPS only; the inbox host on the company's
  // network may also speak plain HTTP.
  enum class Transport { kHttps, kHttpOrHttps };

  // A caller whose endpoint is the value of that setting; nullptr when
  // libcurl cannot make HTTPS calls, or when the setting is missing or is
  // not an absolute URL of the transport's schemes.
  static std::unique_ptr<SoapCaller> create(Transport transport = Transport::kHttps,
                                            std::string_view endpoint_setting = "DgiTestEndpoint");

  // True when the URL is absolute, has a host and uses one of the
  // transport's schemes.
  static bool acceptsUrl(Transport transport, std::string_view url);

  // Posts the envelope to `wsurl`; the reply text, or "".
  std::string callws(std::string_view soap_action, std::string_view ruc, std::string_view envelope);

  // Why the last call gave "" (libcurl's words or the HTTP status; never
  // the envelope, the reply or a header); empty after a call that worked.
  const std::string& lastError() const { return last_error_; }

  std::string wsurl;

 private:
  explicit SoapCaller(Transport transport) : transport_(transport) {}
  Transport transport_;
  std::string last_error_;
};

// True when libcurl is there and can make HTTPS calls (xHayWS).
bool soapCallerAvailable();

}  // namespace kex::cfe
