// Mail profiles: the settings that say which SMTP server to send through.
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
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace kex::util {

enum class MailTls { kNone, kStartTls, kTls };

struct SmtpProfile {
  std::string name;  // upper case
  std::string host;
  int port = 0;  // 0: the TLS mode's usual port
  std::string user;
  std::string password;
  std::string from;
  MailTls tls = MailTls::kStartTls;
  std::string ca_file;
  long timeout_seconds = 60;
};

// The profile of that name (any case). A profile without a host is
// kNotFound; a setting that is no such thing (a port that is not a number
// from 1 to 65535, a TLS mode other than the three, a time-out that is not a
// number of seconds) is kInvalid, naming the setting and what it holds.
// A profile with a password keeps the process out of core dumps.
[[nodiscard]] Result<SmtpProfile> loadSmtpProfile(std::string_view name);
// The names of every profile with a host (upper case, sorted).
std::vector<std::string> smtpProfileNames();

// The setting's full name for the profile: "MAIL_OFICINA_PORT".
std::string profileSettingName(const std::string& profile, std::string_view key);

}  // namespace kex::util
