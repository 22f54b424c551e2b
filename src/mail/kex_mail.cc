#include "mail/kex_mail.h"

#include "base/error.h"
#include "base/latin1.h"
#include "mail/mail_message.h"
#include "mail/smtp_client.h"
#include "runtime/failure_report.h"
#include "runtime/ui.h"

namespace kex::util {
namespace {

using namespace kex::literals;

// What the logon dialog asks: one of the profiles, or a name typed in.
std::optional<std::string> askProfile() {
  ui::ChoiceRequest request;
  request.title = "Perfil de correo";
  request.prompt = "Perfil:";
  request.choices = smtpProfileNames();
  request.editable = true;
  return ui::current().choose(request);
}

Result<SmtpProfile> logOn(std::string_view name) {
  Result<SmtpProfile> profile = loadSmtpProfile(name);
  if (!profile) return profile;
  if (Status logged = smtpLogon(*profile); !logged.ok()) return logged;
  return profile;
}

// The profile the first logon gives, or the one the user picks after it.
// Each failed logon puts its reason on the status line (the first one says
// why the question comes) and keeps it for xLastError; a cancelled question
// leaves the first one's.
std::optional<SmtpProfile> logOnOrAsk(std::string_view name) {
  Result<SmtpProfile> first = logOn(name);
  if (first) return std::move(first).value();
  reportFailure(first.status());
  const std::optional<std::string> picked = askProfile();
  if (!picked) return std::nullopt;
  Result<SmtpProfile> second = logOn(*picked);
  if (second) return std::move(second).value();
  reportFailure(second.status());
  return std::nullopt;
}

// A failure for the program's error handler, kept for xLastError too (the
// handler shows it in its own message box).
[[noreturn]] void fail(ErrorKind kind, const std::string& reason) {
  keepLastError(reason);
  throw Error(kind, reason);
}

void send(const SmtpProfile& profile, MailMessage message, bool to_only) {
  message.from = profile.from;
  std::vector<std::string> receivers = mailAddresses(message.to);
  if (!to_only) {
    for (const auto* list : {&message.cc, &message.bcc}) {
      for (auto& a : mailAddresses(*list)) receivers.push_back(std::move(a));
    }
  }
  const std::string text = formatMessage(message, mailDate(), newMessageId(profile.from));
  if (const Status sent = smtpSend(profile, receivers, text); !sent.ok())
    fail(ErrorKind::kIo, sent.within("No se pudo enviar el correo").reason());
}

std::optional<SmtpProfile>& xmailer() {
  static std::optional<SmtpProfile> mailer;
  return mailer;
}

}  // namespace

void KexMail::init(std::string_view profile) {
  getMailApplication();
  if (service_) getMailSession(profile);
}

void KexMail::getMailApplication() {
  service_ = true;
  newapp_ = true;
}

bool KexMail::logOnWith(std::string_view profile) {
  oapp_ = logOnOrAsk(profile);
  return oapp_.has_value();
}

void KexMail::getMailSession(std::string_view profile) { logon_ = logOnWith(profile); }

void KexMail::exitMailApplication() {
  // SMTP keeps no session between messages: logging off is letting go.
  logon_ = false;
  oapp_.reset();
  service_ = false;
}

void KexMail::newMessage(std::string_view to, std::string_view cc, std::string_view bcc,
                         std::string_view subject, std::string_view text,
                         const Value& /*attachments*/) {
  if (!isActive()) return;
  send(*oapp_,
       MailMessage{{},
                   std::string(to),
                   std::string(cc),
                   std::string(bcc),
                   std::string(subject),
                   std::string(text)},
       false);
}

void KexMail::error(int number, std::string_view operation, int line) const {
  throw Error(ErrorKind::kOther, "kexMail." + std::string(operation) + ": error " +
                                     std::to_string(number) + std::string(" en la línea "_l1) +
                                     std::to_string(line));
}

std::shared_ptr<KexMail> getMailApplication(std::string_view profile) {
  auto mail = std::make_shared<KexMail>();
  mail->init(profile);
  if (!mail->isActive()) return nullptr;  // dropping it runs its clean-up
  return mail;
}

int xmLogin(std::string_view profile) {
  xmailer() = logOnOrAsk(profile);
  return xmailer() ? 0 : 1;
}

void xmSend(std::string_view to, std::string_view subject, std::string_view text) {
  if (!xmailer())
    fail(ErrorKind::kOther, std::string("xmSend: no hay sesión de correo (xmLogin)."_l1));
  send(*xmailer(),
       MailMessage{{}, std::string(to), {}, {}, std::string(subject), std::string(text)}, true);
}

void xmLogout() {
  if (!xmailer())
    fail(ErrorKind::kOther, std::string("xmLogout: no hay sesión de correo (xmLogin)."_l1));
  xmailer().reset();
}

}  // namespace kex::util
