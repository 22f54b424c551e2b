#include "cfe/services/soap_client.h"

#include <curl/curl.h>

#include <charconv>

#include "base/config.h"
#include "base/latin1.h"

namespace kex::cfe {
namespace {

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

}  // namespace

bool soapCallerAvailable() {
  if (!curlReady()) return false;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || !(info->features & CURL_VERSION_SSL)) return false;
  for (const char* const* p = info->protocols; p && *p; ++p) {
    if (std::string_view(*p) == "https") return true;
  }
  return false;
}

bool SoapCaller::acceptsUrl(Transport transport, std::string_view url) {
  if (url.empty() || !fitsHeader(url)) return false;
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) return false;
  const std::string text(url);
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool ok = curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
  if (ok) {
    const std::string_view s(scheme);
    ok = s == "https" || (transport == Transport::kHttpOrHttps && s == "http");
  }
  curl_free(scheme);
  curl_free(host);
  return ok;
}

std::unique_ptr<SoapCaller> SoapCaller::create(Transport transport,
                                               std::string_view endpoint_setting) {
  if (!soapCallerAvailable()) return nullptr;
  std::string url = setting(endpoint_setting);
  if (!acceptsUrl(transport, url)) return nullptr;
  std::unique_ptr<SoapCaller> caller(new SoapCaller(transport));
  caller->wsurl = std::move(url);
  return caller;
}

std::string SoapCaller::callws(std::string_view soap_action, std::string_view ruc,
                               std::string_view envelope) {
  last_error_.clear();
  if (!acceptsUrl(transport_, wsurl)) {
    last_error_ = "endpoint is not a URL this caller may use";
    return {};
  }
  const bool send_ruc = switchedOn("SoapSendRuc");
  if (!fitsHeader(soap_action) || (send_ruc && !fitsHeader(ruc))) {
    last_error_ = "line break in a header value";
    return {};
  }
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) {
    last_error_ = "libcurl could not start";
    return {};
  }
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

  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    last_error_ = *detail ? detail : curl_easy_strerror(rc);
    return {};
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    last_error_ = "HTTP status " + std::to_string(status);
    return {};
  }
  return latin1Reply(c) ? reply : utf8ToLatin1(reply);
}

}  // namespace kex::cfe
