// Mail through an SMTP server (RFC 5321) with libcurl, for the mail
// routines of kex_mail.h, as a profile says (smtp_profile.h).
//
// The server's certificate is always verified, host name included. A login
// is never sent over a connection without TLS. Every wait for the server
// has the profile's time-out, and a session ends a second after it at the
// latest, the wait for the reply to QUIT included.
//
// A failure's reason names the server and the profile, holds the server's
// reply when it refused (code and text: "535 5.7.8 ...") and libcurl's
// words, and never the password.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "mail/smtp_profile.h"

namespace kex::util {

// Connects to the server and logs on as the profile says, then leaves.
[[nodiscard]] Status smtpLogon(const SmtpProfile& profile);
// Sends a message from the envelope's sender to its receivers (bare
// addresses); success when the server took it.
[[nodiscard]] Status smtpSend(const SmtpProfile& profile, std::string_view sender,
                              const std::vector<std::string>& receivers, std::string_view message);

}  // namespace kex::util
