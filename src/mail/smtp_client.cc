#include "mail/smtp_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/config.h"
#include "base/latin1.h"

namespace kex::util {
namespace {

using namespace kex::literals;

constexpr std::string_view kPrefix = "MAIL_";
constexpr std::string_view kHostSuffix = "_HOST";

std::string setting(const std::string& profile, std::string_view key) {
  return std::string(
      trim(Config::global().getOr(std::string(kPrefix) + profile + "_" + std::string(key), "")));
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlList = std::unique_ptr<curl_slist, ListDeleter>;

bool curlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

// A handle set up for the profile's server: address, TLS, login, time-out.
CurlHandle session(const SmtpProfile& p, std::string& why) {
  if (!curlReady()) {
    why = "No se pudo iniciar libcurl.";
    return nullptr;
  }
  if (p.tls == MailTls::kNone && !p.user.empty()) {
    why = "El perfil " + p.name +
          std::string(" pide usuario sin TLS: la clave no se envía sin cifrar."_l1);
    return nullptr;
  }
  CurlHandle curl(curl_easy_init());
  if (!curl) {
    why = "No se pudo iniciar libcurl.";
    return nullptr;
  }
  const int port = p.port != 0 ? p.port : p.tls == MailTls::kTls ? 465 : 25;
  const std::string url = std::string(p.tls == MailTls::kTls ? "smtps://" : "smtp://") + p.host +
                          ":" + std::to_string(port);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, p.timeout_seconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, p.timeout_seconds);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (p.tls == MailTls::kStartTls) curl_easy_setopt(c, CURLOPT_USE_SSL, CURLUSESSL_ALL);
  if (!p.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, p.ca_file.c_str());
  if (!p.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, p.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, p.password.c_str());
  }
  return curl;
}

std::string failure(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail != nullptr && *detail != '\0') text += ": " + std::string(detail);
  return utf8ToLatin1(text);
}

struct Upload {
  std::string_view rest;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const size_t n = std::min(size * count, upload->rest.size());
  std::copy_n(upload->rest.data(), n, buffer);
  upload->rest.remove_prefix(n);
  return n;
}

}  // namespace

std::optional<SmtpProfile> loadSmtpProfile(std::string_view name, std::string* error) {
  auto reject = [&](std::string why) -> std::optional<SmtpProfile> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  SmtpProfile p;
  p.name = upper(trim(name));
  if (p.name.empty()) return reject(std::string("No se indicó un perfil de correo."_l1));
  p.host = setting(p.name, "HOST");
  if (p.host.empty()) return reject("El perfil de correo " + p.name + " no existe.");
  if (const std::string port = setting(p.name, "PORT"); !port.empty()) {
    char* end = nullptr;
    const long n = std::strtol(port.c_str(), &end, 10);
    if (*end != '\0' || n < 1 || n > 65535)
      return reject(std::string("Puerto no válido: "_l1) + port);
    p.port = static_cast<int>(n);
  }
  p.user = setting(p.name, "USER");
  p.password = Config::global().getOr(std::string(kPrefix) + p.name + "_PASSWORD", "");
  p.from = setting(p.name, "FROM");
  if (p.from.empty() && p.user.find('@') != std::string::npos) p.from = p.user;
  const std::string tls = lower(setting(p.name, "TLS"));
  if (tls == "none")
    p.tls = MailTls::kNone;
  else if (tls == "tls")
    p.tls = MailTls::kTls;
  else if (tls.empty() || tls == "starttls")
    p.tls = MailTls::kStartTls;
  else
    return reject(std::string("Modo TLS no válido: "_l1) + tls + " (none, starttls o tls)");
  p.ca_file = setting(p.name, "CAFILE");
  if (const std::string t = setting(p.name, "TIMEOUT"); !t.empty()) {
    const long seconds = std::strtol(t.c_str(), nullptr, 10);
    if (seconds > 0) p.timeout_seconds = seconds;
  }
  return p;
}

std::vector<std::string> smtpProfileNames() {
  std::vector<std::string> names;
  for (const std::string& key : Config::global().keys()) {
    if (key.size() <= kPrefix.size() + kHostSuffix.size() || key.rfind(kPrefix, 0) != 0 ||
        key.compare(key.size() - kHostSuffix.size(), kHostSuffix.size(), kHostSuffix) != 0)
      continue;
    std::string name = key.substr(kPrefix.size(), key.size() - kPrefix.size() - kHostSuffix.size());
    if (!setting(name, "HOST").empty()) names.push_back(std::move(name));
  }
  return names;
}

std::string smtpLogon(const SmtpProfile& profile) {
  std::string why;
  CurlHandle curl = session(profile, why);
  if (!curl) return why;
  // Only the connection: greeting, EHLO, STARTTLS and AUTH, then nothing.
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
  const CURLcode rc = curl_easy_perform(curl.get());
  return rc == CURLE_OK ? std::string() : failure(rc, detail);
}

std::string smtpSend(const SmtpProfile& profile, const std::vector<std::string>& receivers,
                     std::string_view message) {
  if (receivers.empty()) return "El mensaje no tiene destinatarios.";
  if (profile.from.empty()) return "El perfil " + profile.name + " no tiene remitente (FROM).";
  std::string why;
  CurlHandle curl = session(profile, why);
  if (!curl) return why;
  CURL* c = curl.get();
  const std::string from = "<" + profile.from + ">";
  curl_slist* list = nullptr;
  for (const std::string& r : receivers) list = curl_slist_append(list, ("<" + r + ">").c_str());
  CurlList rcpt(list);
  Upload upload{message};
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  const CURLcode rc = curl_easy_perform(c);
  return rc == CURLE_OK ? std::string() : failure(rc, detail);
}

}  // namespace kex::util
