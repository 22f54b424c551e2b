// The SOAP 1.1 caller of the web-service clients, over libcurl: the
// platform component behind `xcall`, `xgetCot` and `xEnvioUCFE`.
//
// A caller is made for each call. Its endpoint `wsurl` starts as the value
// of an endpoint setting (by default DgiTestEndpoint; no address is built
// in) and may be set afterwards. `callws` posts the envelope with its
// SOAPAction and gives back the reply, or the reason it could not: the
// endpoint, then libcurl's words (a refused connection, a time-out, an
// untrusted certificate or one for another host name) or the HTTP status
// with the SOAP fault's faultstring (a fault comes with status 500).
//
// Settings (the program's configuration, none with a built-in value):
//   SoapCaFile         the certificates to trust instead of the system's
//   SoapConnectTimeout seconds to wait for the connection (default 15)
//   SoapTimeout        seconds for the whole call (default 60)
//   SoapSendRuc        when on (1, true, yes, on, S, si), the RUC text goes
//                      along as the HTTP header X-RUC; otherwise it is not sent
// The server's certificate is always verified, host name included; no
// redirect is followed. Nothing about a call is logged. Every wait of a
// call (name lookup, connection, TLS handshake, request, reply) falls
// within SoapTimeout; the connection is closed when the call returns,
// without waiting for the server (TLS close_notify is sent, not awaited).
//
// Texts are Latin-1: the envelope is sent as UTF-8 (the encoding its XML
// declaration names) and the reply, UTF-8 unless its Content-Type names
// ISO-8859-1, comes back as Latin-1. A reason never holds the envelope,
// a header, or the user name, password or query of an endpoint.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"

namespace kex::cfe {

// The status-line text when libcurl cannot make HTTPS calls here.
inline constexpr std::string_view kNoSoapCallerMessage =
    "En este Puesto no ha sido Registrada la Biblioteca para consumir WebServices";

class SoapCaller {
 public:
  // The schemes an endpoint may use: the tax authority and the central
  // bank are reached over HTTPS only; the inbox host on the company's
  // network may also speak plain HTTP.
  enum class Transport { kHttps, kHttpOrHttps };

  // A caller whose endpoint is the value of that setting. Refused when
  // libcurl cannot make HTTPS calls (soapCallerReady), or when the
  // setting is missing or is not an absolute URL of the transport's
  // schemes (the reason names the setting, what it holds and the schemes
  // it needs).
  [[nodiscard]] static Result<std::unique_ptr<SoapCaller>> create(
      Transport transport = Transport::kHttps,
      std::string_view endpoint_setting = "DgiTestEndpoint");

  // True when the URL is absolute, has a host and uses one of the
  // transport's schemes.
  static bool acceptsUrl(Transport transport, std::string_view url);

  // Posts the envelope to `wsurl`; the reply text (possibly empty), or
  // why no reply came: kTimeout, kNetwork, kSecurity (the server's
  // certificate), kRefused (an HTTP status outside 2xx), kInvalid.
  [[nodiscard]] Result<std::string> callws(std::string_view soap_action, std::string_view ruc,
                                           std::string_view envelope);

  // "Servicio web " and the endpoint as shownEndpoint gives it, to put in
  // front of what is wrong with a reply.
  std::string context() const;

  std::string wsurl;

 private:
  explicit SoapCaller(Transport transport) : transport_(transport) {}
  Transport transport_;
};

// Success when libcurl is there and can make HTTPS calls; otherwise
// kUnsupported with kNoSoapCallerMessage and why (xHayWS).
[[nodiscard]] Status soapCallerReady();

// An endpoint as a reason shows it: scheme, host, port and path, without
// user name, password, query or fragment; "" when it is not a URL.
std::string shownEndpoint(std::string_view url);

}  // namespace kex::cfe
