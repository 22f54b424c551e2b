#include "mail/smtp_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "base/latin1.h"
#include "platform/clock.h"

namespace kex::util {
namespace {

using namespace kex::literals;

// A session ends this long after its time-out at the latest. libcurl waits
// for the reply to QUIT at a connection's end without the transfer's
// time-out (only the reply's own), so a server gone silent after the message
// would hold the caller twice as long. The message is the server's once it
// answered DATA, so QUIT's reply can be let go.
constexpr std::chrono::seconds kQuitWait{1};
// A reply longer than this (a long multi-line one) is cut in the reason.
constexpr std::size_t kMaxReply = 300;

// libcurl's global state is set up once and deliberately never cleaned up:
// no process-wide object of ours holds a libcurl resource (every session
// ends before its call returns), and the web-service client of the same
// process shares that state, so no exit clean-up can run while one is in use.
bool curlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

// The server's replies as libcurl passes them to the header callback, one
// line at a time: "250-..." continues a reply, "250 ..." ends it (RFC 5321
// 4.2.1). The refusal kept is the last 4xx or 5xx reply that no success
// followed; the 221 closing the session after a failure does not count.
class ServerReplies {
 public:
  void addLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (!current_.empty()) current_ += ' ';
    for (char c : line) {
      if (current_.size() < kMaxReply) current_ += (c >= 32 && c != 127) ? c : '?';
    }
    if (line.size() > 3 && line[3] != ' ') return;  // more lines of this reply follow
    if (!current_.empty() && (current_[0] == '4' || current_[0] == '5'))
      refusal_ = current_;
    else if (current_.rfind("221", 0) != 0)
      refusal_.clear();
    current_.clear();
  }
  // The server's refusal, "" when it refused nothing.
  std::string refusal() const { return utf8ToLatin1(refusal_); }

 private:
  std::string current_;
  std::string refusal_;
};

size_t takeReplyLine(char* data, size_t size, size_t count, void* replies) {
  static_cast<ServerReplies*>(replies)->addLine(std::string_view(data, size * count));
  return size * count;
}

std::string serverUrl(const SmtpProfile& p) {
  const int port = p.port != 0 ? p.port : p.tls == MailTls::kTls ? 465 : 25;
  return std::string(p.tls == MailTls::kTls ? "smtps://" : "smtp://") + p.host + ":" +
         std::to_string(port);
}

FailureKind failureKind(CURLcode code, bool refused) {
  if (refused) return FailureKind::kRefused;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK:  // the session's deadline
      return FailureKind::kTimeout;
    case CURLE_LOGIN_DENIED:
      return FailureKind::kRefused;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_USE_SSL_FAILED:
      return FailureKind::kSecurity;
    case CURLE_URL_MALFORMAT:
      return FailureKind::kInvalid;
    default:
      return FailureKind::kNetwork;
  }
}

// The text without the password, should a server or a library ever echo it.
std::string withoutPassword(std::string text, const std::string& password) {
  if (password.empty()) return text;
  for (std::size_t at = text.find(password); at != std::string::npos; at = text.find(password, at))
    text.replace(at, password.size(), "********");
  return text;
}

// One connection to the profile's server, closed at the end of the
// transfer. Every wait for a reply has the profile's time-out, and the whole
// session, QUIT included, ends kQuitWait after it at the latest. The error
// buffer and the replies live as long as the handle, which writes to them up
// to its end.
class SmtpSession {
 public:
  explicit SmtpSession(const SmtpProfile& profile)
      : profile_(profile),
        url_(serverUrl(profile)),
        deadline_(platform::steadyNow() + std::chrono::seconds(profile.timeout_seconds) +
                  kQuitWait),
        curl_(curl_easy_init()) {
    if (curl_ != nullptr) setUp();
  }
  ~SmtpSession() { curl_easy_cleanup(curl_); }
  SmtpSession(const SmtpSession&) = delete;
  SmtpSession& operator=(const SmtpSession&) = delete;

  CURL* handle() const { return curl_; }

  Status perform() {
    const CURLcode code = curl_easy_perform(curl_);
    if (code == CURLE_OK) return Status();
    return transferFailure(code);
  }

  // "Servidor de correo smtp://host:port (perfil X): why".
  Status failure(FailureKind kind, const std::string& why) const {
    const std::string reason =
        "Servidor de correo " + url_ + " (perfil " + profile_.name + "): " + why;
    return Status(kind, withoutPassword(reason, profile_.password));
  }

 private:
  void setUp() {
    const SmtpProfile& p = profile_;
    CURL* c = curl_;
    curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail_);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, takeReplyLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &replies_);
    // The connection ends within the transfer, where libcurl asks the
    // progress function at least once a second while it waits for a reply,
    // QUIT's included, and gives up when it says so.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, pastDeadline);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, p.timeout_seconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, p.timeout_seconds);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, p.timeout_seconds);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (p.tls == MailTls::kStartTls) curl_easy_setopt(c, CURLOPT_USE_SSL, CURLUSESSL_ALL);
    if (!p.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, p.ca_file.c_str());
    if (!p.user.empty()) {
      curl_easy_setopt(c, CURLOPT_USERNAME, p.user.c_str());
      curl_easy_setopt(c, CURLOPT_PASSWORD, p.password.c_str());
    }
  }

  // The server's refusal when there was one, else what libcurl says.
  Status transferFailure(CURLcode code) const {
    std::string words = curl_easy_strerror(code);
    if (detail_[0] != '\0' && words != detail_) words += ": " + std::string(detail_);
    words = utf8ToLatin1(words);
    const std::string refusal = replies_.refusal();
    const FailureKind kind = failureKind(code, !refusal.empty());
    if (!refusal.empty())
      return failure(kind, std::string("respondió "_l1) + refusal + " (" + words + ")");
    if (kind == FailureKind::kTimeout)
      return failure(kind, std::string("no respondió en "_l1) +
                               std::to_string(profile_.timeout_seconds) + " s (" + words + ")");
    return failure(kind, words);
  }

  static int pastDeadline(void* session, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return platform::steadyNow() >= static_cast<SmtpSession*>(session)->deadline_ ? 1 : 0;
  }

  const SmtpProfile& profile_;
  const std::string url_;
  const std::chrono::steady_clock::time_point deadline_;
  char detail_[CURL_ERROR_SIZE] = {};
  ServerReplies replies_;
  CURL* curl_;
};

// Runs one session with the profile's settings and what `configure` adds.
Status runSession(const SmtpProfile& profile, const std::function<void(CURL*)>& configure) {
  if (profile.tls == MailTls::kNone && !profile.user.empty())
    return Status(FailureKind::kSecurity,
                  "El perfil de correo " + profile.name +
                      std::string(" pide usuario sin TLS: la clave no se envía sin cifrar."_l1));
  if (!curlReady()) return Status(FailureKind::kUnsupported, "No se pudo iniciar libcurl.");
  SmtpSession session(profile);
  if (session.handle() == nullptr)
    return session.failure(FailureKind::kUnsupported, "No se pudo iniciar libcurl.");
  configure(session.handle());
  return session.perform();
}

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, ListDeleter>;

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

Status smtpLogon(const SmtpProfile& profile) {
  // Only the connection: greeting, EHLO, STARTTLS and AUTH, then QUIT.
  return runSession(profile, [](CURL* c) { curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L); });
}

Status smtpSend(const SmtpProfile& profile, std::string_view sender,
                const std::vector<std::string>& receivers, std::string_view message) {
  if (receivers.empty()) return Status(FailureKind::kInvalid, "El mensaje no tiene destinatarios.");
  if (sender.empty())
    return Status(FailureKind::kInvalid, "El perfil de correo " + profile.name +
                                             " no tiene remitente (" +
                                             profileSettingName(profile.name, "FROM") + ").");
  const std::string from = "<" + std::string(sender) + ">";
  curl_slist* list = nullptr;
  for (const std::string& r : receivers) list = curl_slist_append(list, ("<" + r + ">").c_str());
  const CurlList rcpt(list);
  Upload upload{message};
  return runSession(profile, [&](CURL* c) {
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  });
}

}  // namespace kex::util
