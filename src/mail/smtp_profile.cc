/*
 * Turns the MAIL_ settings of the global configuration into an SmtpProfile, and finds which
 * profiles the configuration defines. Every setting is looked up under the name profileSettingName
 * builds, and the same name appears in the error texts, so the user sees the exact key to correct.
 * Loading stops at the first unusable setting and returns its reason instead of a partly filled
 * profile. Nothing is cached here: each call reads the configuration again.
 */
#include "mail/smtp_profile.h"

#include <cstdlib>

#include "base/config.h"
#include "base/latin1.h"
#include "platform/core_dumps.h"

namespace kex::util {
namespace {

using namespace kex::literals;

constexpr std::string_view kPrefix = "MAIL_";
constexpr std::string_view kHostSuffix = "_HOST";

// A setting that is missing and one that holds only blanks both come back as "", which the callers
// treat as not given.
std::string setting(const std::string& profile, std::string_view key) {
  return std::string(trim(Config::global().getOr(profileSettingName(profile, key), "")));
}

// "MAIL_X_PORT=abc no es ...": the setting as the user wrote it, and why it
// cannot be used.
Status wrongSetting(const std::string& profile, std::string_view key, const std::string& value,
                    std::string_view why) {
  return Status(FailureKind::kInvalid, "Perfil de correo " + profile + ": " +
                                           profileSettingName(profile, key) + "=" + value + " " +
                                           std::string(why) + ".");
}

// A whole number from `low` to `high`, else none.
std::optional<long> number(const std::string& text, long low, long high) {
  // strtol stops at the first character it cannot use, so the text counts as a number only when
  // the stop is its end: "587" passes, "587x" does not. A value too large for long comes back as
  // LONG_MAX, which the range check refuses for the limits used here.
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || n < low || n > high) return std::nullopt;
  return n;
}

}  // namespace

// The profile name is used as it is given, without a change of case, so callers pass it already in
// upper case.
std::string profileSettingName(const std::string& profile, std::string_view key) {
  return std::string(kPrefix) + profile + "_" + std::string(key);
}

Result<SmtpProfile> loadSmtpProfile(std::string_view name) {
  SmtpProfile p;
  // The trimmed, upper-case name is the one all the keys are built from: " oficina " reads
  // MAIL_OFICINA_HOST.
  p.name = upper(trim(name));
  if (p.name.empty())
    return Status(FailureKind::kNotFound, std::string("No se indicó un perfil de correo."_l1));
  p.host = setting(p.name, "HOST");
  if (p.host.empty())
    return Status(FailureKind::kNotFound, "El perfil de correo " + p.name + " no existe (falta " +
                                              profileSettingName(p.name, "HOST") + ").");
  if (const std::string port = setting(p.name, "PORT"); !port.empty()) {
    // The range starts at 1 because 0 in the port field means that none was set; a written "0" is
    // therefore refused, not taken as the default.
    const std::optional<long> n = number(port, 1, 65535);
    if (!n)
      return wrongSetting(p.name, "PORT", port,
                          std::string("no es un número de puerto (de 1 a 65535)"_l1));
    p.port = static_cast<int>(*n);
  }
  // The text as written is kept beside its lower-case form, so that an error can quote what the
  // user typed.
  const std::string tls = setting(p.name, "TLS");
  const std::string mode = lower(tls);
  if (mode == "none")
    p.tls = MailTls::kNone;
  else if (mode == "tls")
    p.tls = MailTls::kTls;
  else if (mode.empty() || mode == "starttls")
    p.tls = MailTls::kStartTls;
  else
    return wrongSetting(p.name, "TLS", tls,
                        std::string("no es un modo TLS (none, starttls o tls)"));
  if (const std::string t = setting(p.name, "TIMEOUT"); !t.empty()) {
    const std::optional<long> seconds = number(t, 1, 24 * 3600);
    if (!seconds)
      return wrongSetting(p.name, "TIMEOUT", t,
                          std::string("no es un número de segundos (de 1 a 86400)"_l1));
    p.timeout_seconds = *seconds;
  }
  p.user = setting(p.name, "USER");
  // Read directly and not through setting(), which would trim it: blanks at either end may belong
  // to the password.
  p.password = Config::global().getOr(profileSettingName(p.name, "PASSWORD"), "");
  if (!p.password.empty()) platform::keepSecretsOutOfCoreDumps();
  p.from = setting(p.name, "FROM");
  if (p.from.empty() && p.user.find('@') != std::string::npos) p.from = p.user;
  p.ca_file = setting(p.name, "CAFILE");
  return p;
}

std::vector<std::string> smtpProfileNames() {
  std::vector<std::string> names;
  for (const std::string& key : Config::global().keys()) {
    // The length test comes first because the subtraction in the suffix test would wrap around on
    // a short key. It also drops "MAIL_HOST", where prefix and suffix share an underscore, and
    // "MAIL__HOST", whose name would be empty.
    if (key.size() <= kPrefix.size() + kHostSuffix.size() || key.rfind(kPrefix, 0) != 0 ||
        key.compare(key.size() - kHostSuffix.size(), kHostSuffix.size(), kHostSuffix) != 0)
      continue;
    // For "MAIL_OFICINA_HOST", 17 characters, this takes 17 - 5 - 5 = 7 characters from position
    // 5: "OFICINA".
    std::string name = key.substr(kPrefix.size(), key.size() - kPrefix.size() - kHostSuffix.size());
    // A key whose host is blank is left out, since loadSmtpProfile would answer kNotFound for it.
    if (!setting(name, "HOST").empty()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace kex::util
