#include "cfe/services/soap_client.h"

#include <curl/curl.h>

#include <charconv>

#include "base/config.h"
#include "base/latin1.h"
#include "cfe/services/soap_reply.h"

namespace kex::cfe {
namespace {

using namespace kex::literals;

// A reply larger than this is refused rather than held in memory.
constexpr std::size_t kMaxReply = 64u << 20;
constexpr long kDefaultConnectTimeout = 15;
constexpr long kDefaultTimeout = 60;

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// libcurl's global state (OpenSSL's under it) is made once and never
// cleaned up, deliberately: no handle outlives a call, so nothing of
// libcurl's is left to release at exit, and curl_global_cleanup run from an
// exit handler would race OpenSSL's own exit clean-up.
bool curlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

std::string setting(std::string_view key) {
  return std::string(trim(Config::global().getOr(key, "")));
}

// A whole number of seconds from 1 on; the default for anything else.
long secondsSetting(std::string_view key, long fallback) {
  const std::string text = setting(key);
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value > 0 ? value : fallback;
}

bool switchedOn(std::string_view key) {
  const std::string v = lower(setting(key));
  return v == "1" || v == "true" || v == "yes" || v == "on" || v == "s" || v == "si";
}

// A header value must stay on its line.
bool fitsHeader(std::string_view text) {
  return text.find_first_of("\r\n") == std::string_view::npos;
}

size_t collect(char* data, size_t size, size_t count, void* target) {
  auto* reply = static_cast<std::string*>(target);
  const size_t n = size * count;
  if (reply->size() + n > kMaxReply) return 0;  // ends the transfer with an error
  reply->append(data, n);
  return n;
}

bool latin1Reply(CURL* curl) {
  char* type = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK || !type) return false;
  const std::string t = lower(type);
  return t.find("iso-8859-1") != std::string::npos || t.find("latin1") != std::string::npos;
}

std::unique_ptr<CURLU, UrlDeleter> parseUrl(std::string_view url) {
  if (url.empty() || !fitsHeader(url)) return nullptr;
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) return nullptr;
  const std::string text(url);
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK) {
    return nullptr;
  }
  return parsed;
}

std::string urlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  std::string out;
  if (curl_url_get(url, part, &text, 0) == CURLUE_OK && text) out = text;
  curl_free(text);
  return out;
}

std::string_view schemesOf(SoapCaller::Transport transport) {
  return transport == SoapCaller::Transport::kHttps ? "https://" : "http:// o https://";
}

std::string addressNeeded(SoapCaller::Transport transport) {
  return std::string("debe ser una dirección "_l1) + std::string(schemesOf(transport));
}

// What is wrong with an endpoint, as the end of a sentence about where it
// came from ("El ajuste DgiProdEndpoint ..."); success for a usable one.
Status endpointProblem(SoapCaller::Transport transport, std::string_view url) {
  const std::string needed = addressNeeded(transport);
  if (url.empty()) return {FailureKind::kNotFound, std::string("está vacío: "_l1) + needed};
  const auto parsed = parseUrl(url);
  if (!parsed || urlPart(parsed.get(), CURLUPART_HOST).empty()) {
    // A text that is no URL is shown only when it cannot hide a login.
    const std::string held = url.find('@') == std::string_view::npos && fitsHeader(url)
                                 ? "\"" + oneLine(url) + "\""
                                 : std::string("un texto");
    return {FailureKind::kInvalid,
            "tiene " + held + std::string(", que no es una dirección absoluta: "_l1) + needed};
  }
  const std::string scheme = urlPart(parsed.get(), CURLUPART_SCHEME);
  if (scheme == "https" || (transport == SoapCaller::Transport::kHttpOrHttps && scheme == "http")) {
    return {};
  }
  return {FailureKind::kInvalid, "tiene \"" + shownEndpoint(url) +
                                     std::string("\": el servicio web requiere una dirección "_l1) +
                                     std::string(schemesOf(transport))};
}

// Why the server's certificate was refused, from libcurl's words: it
// checks the host name itself once OpenSSL has verified the chain, and says
// "certificate subject name ... does not match ..." or "no alternative
// certificate subject name matches ...", where a chain OpenSSL refused is
// "SSL certificate problem: ...".
std::string certificateProblem(std::string_view words, std::string_view url) {
  if (words.find("subject name") != std::string_view::npos) {
    std::string host;
    if (const auto parsed = parseUrl(url)) host = urlPart(parsed.get(), CURLUPART_HOST);
    return "el certificado del servidor es de otro nombre de servidor, no de " + host;
  }
  if (words.find("certificate problem") != std::string_view::npos) {
    return "el certificado del servidor no es de una autoridad de confianza";
  }
  return "el certificado del servidor no fue aceptado";
}

Status transferFailure(CURLcode rc, const char* detail, std::string_view url) {
  const std::string_view curl_words = *detail ? detail : curl_easy_strerror(rc);
  const std::string words = " (" + std::string(curl_words) + ")";
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
      return {FailureKind::kTimeout, "sin respuesta en el tiempo permitido" + words};
    case CURLE_COULDNT_RESOLVE_HOST:
      return {FailureKind::kNetwork, std::string("no se encontró el servidor"_l1) + words};
    case CURLE_COULDNT_CONNECT:
      return {FailureKind::kNetwork, "no se pudo conectar" + words};
    case CURLE_PEER_FAILED_VERIFICATION:
      return {FailureKind::kSecurity, certificateProblem(curl_words, url) + words};
    case CURLE_SSL_CACERT_BADFILE:
      return {FailureKind::kInvalid, "no se pudieron leer los certificados de SoapCaFile" + words};
    case CURLE_WRITE_ERROR:  // only collect stops a transfer that way
      return {FailureKind::kInvalid,
              "la respuesta supera los " + std::to_string(kMaxReply >> 20) + " MB" + words};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
      return {FailureKind::kSecurity, std::string("falló la conexión segura"_l1) + words};
    default:
      return {FailureKind::kNetwork, "falló la llamada" + words};
  }
}

// An HTTP status outside 2xx, with the SOAP fault's faultstring when the
// reply is one.
Status statusFailure(long status, std::string_view reply) {
  const std::string fault = soapFaultText(reply);
  return {FailureKind::kRefused, std::string("el servicio respondió HTTP "_l1) +
                                     std::to_string(status) + (fault.empty() ? "" : ": " + fault)};
}

}  // namespace

Status soapCallerReady() {
  const Status unsupported(
      FailureKind::kUnsupported,
      std::string(kNoSoapCallerMessage) + std::string(": libcurl no hace llamadas https aquí"_l1));
  if (!curlReady()) return unsupported;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || !(info->features & CURL_VERSION_SSL)) return unsupported;
  for (const char* const* p = info->protocols; p && *p; ++p) {
    if (std::string_view(*p) == "https") return {};
  }
  return unsupported;
}

std::string shownEndpoint(std::string_view url) {
  const auto parsed = parseUrl(url);
  if (!parsed) return {};
  std::string shown =
      urlPart(parsed.get(), CURLUPART_SCHEME) + "://" + urlPart(parsed.get(), CURLUPART_HOST);
  if (const std::string port = urlPart(parsed.get(), CURLUPART_PORT); !port.empty()) {
    shown += ":" + port;
  }
  return shown + urlPart(parsed.get(), CURLUPART_PATH);
}

bool SoapCaller::acceptsUrl(Transport transport, std::string_view url) {
  return endpointProblem(transport, url).ok();
}

Result<std::unique_ptr<SoapCaller>> SoapCaller::create(Transport transport,
                                                       std::string_view endpoint_setting) {
  if (Status ready = soapCallerReady(); !ready.ok()) return ready;
  std::string url = setting(endpoint_setting);
  if (const Status problem = endpointProblem(transport, url); !problem.ok()) {
    return Status(problem.kind(),
                  "El ajuste " + std::string(endpoint_setting) + " " + problem.reason());
  }
  std::unique_ptr<SoapCaller> caller(new SoapCaller(transport));
  caller->wsurl = std::move(url);
  return caller;
}

std::string SoapCaller::context() const { return "Servicio web " + shownEndpoint(wsurl); }

Result<std::string> SoapCaller::callws(std::string_view soap_action, std::string_view ruc,
                                       std::string_view envelope) {
  if (const Status problem = endpointProblem(transport_, wsurl); !problem.ok()) {
    return Status(problem.kind(),
                  std::string("La dirección del servicio web "_l1) + problem.reason());
  }
  const std::string context = this->context();
  const bool send_ruc = switchedOn("SoapSendRuc");
  if (!fitsHeader(soap_action) || (send_ruc && !fitsHeader(ruc))) {
    return Status(FailureKind::kInvalid,
                  context + std::string(": un valor de cabecera HTTP tiene un salto de línea"_l1));
  }
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return Status(FailureKind::kUnsupported, context + ": libcurl no pudo empezar");
  CURL* c = handle.get();
  const std::string body = latin1ToUtf8(envelope);
  const std::string ca_file = setting("SoapCaFile");
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
  headers =
      curl_slist_append(headers, ("SOAPAction: \"" + std::string(soap_action) + "\"").c_str());
  headers = curl_slist_append(headers, "Expect:");
  if (send_ruc) headers = curl_slist_append(headers, ("X-RUC: " + std::string(ruc)).c_str());
  std::unique_ptr<curl_slist, ListDeleter> header_list(headers);

  std::string reply;
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, wsurl.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR,
                   transport_ == Transport::kHttps ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT,
                   secondsSetting("SoapConnectTimeout", kDefaultConnectTimeout));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, secondsSetting("SoapTimeout", kDefaultTimeout));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  // One connection per call: closed when the handle goes, never kept.
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);

  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) return transferFailure(rc, detail, wsurl).within(context);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  std::string text = latin1Reply(c) ? std::move(reply) : utf8ToLatin1(reply);
  if (status < 200 || status > 299) return statusFailure(status, text).within(context);
  return text;
}

}  // namespace kex::cfe
