// Mail through an SMTP server (RFC 5321) with libcurl, for the mail
// routines of kex_mail.h.
//
// A profile is a group of settings of the program's configuration
// (korvane.conf or KORVANE_<KEY>), none with a built-in value:
//   MAIL_<PROFILE>_HOST      the server
//   MAIL_<PROFILE>_PORT      its port (25, 587 with starttls, 465 with tls)
//   MAIL_<PROFILE>_USER      the login, when the server wants one
//   MAIL_<PROFILE>_PASSWORD  its password (never shown or logged)
//   MAIL_<PROFILE>_FROM      the sender's address (else the user, when it is one)
//   MAIL_<PROFILE>_TLS       none, starttls or tls (the default: starttls)
//   MAIL_<PROFILE>_CAFILE    the certificates to trust instead of the system's
//   MAIL_<PROFILE>_TIMEOUT   seconds to wait for the server (default 60)
// The server's certificate is always verified, host name included. A login
// is never sent over a connection without TLS.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kex::util {

enum class MailTls { kNone, kStartTls, kTls };

struct SmtpProfile {
  std::string name;  // upper case
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  std::string from;
  MailTls tls = MailTls::kStartTls;
  std::string ca_file;
  long timeout_seconds = 60;
};

// The profile of that name (any case); none when it has no host. A setting
// that makes no sense (a port or TLS mode that is no such thing) gives none
// too, with the reason in `error` when given.
std::optional<SmtpProfile> loadSmtpProfile(std::string_view name, std::string* error = nullptr);
// The names of every profile with a host (upper case, sorted).
std::vector<std::string> smtpProfileNames();

// Connects to the server and logs on as the profile says, then leaves; the
// empty text when that worked, else why not (without the password).
std::string smtpLogon(const SmtpProfile& profile);
// Sends a message to the envelope's receivers; the empty text when the
// server took it, else why not.
std::string smtpSend(const SmtpProfile& profile, const std::vector<std::string>& receivers,
                     std::string_view message);

}  // namespace kex::util
