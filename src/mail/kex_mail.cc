#include "mail/kex_mail.h"

#include "base/error.h"
#include "base/latin1.h"
#include "mail/address_list.h"
#include "mail/attachment.h"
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

// The bare addresses of the lists, for the envelope.
Result<std::vector<std::string>> receivers(std::initializer_list<std::string_view> lists) {
  std::vector<std::string> addresses;
  for (std::string_view list : lists) {
    Result<std::vector<MailAddress>> parsed = parseAddressList(list);
    if (!parsed) return parsed.status();
    for (MailAddress& a : *parsed) addresses.push_back(std::move(a.address));
  }
  return addresses;
}

Status attach(MailMessage& message, const Value& attachments) {
  Result<std::vector<std::string>> names = attachmentNames(attachments);
  if (!names) return names.status();
  for (const std::string& name : *names) {
    Result<Attachment> file = loadAttachment(name);
    if (!file) return file.status();
    message.attachments.push_back(std::move(file).value());
  }
  return Status();
}

// The message, its sender and its envelope, or why they cannot be made.
struct Outgoing {
  std::string sender;
  std::vector<std::string> receivers;
  std::string text;
};

Result<Outgoing> prepare(const SmtpProfile& profile, MailMessage message, const Value& attachments,
                         bool to_only) {
  message.from = profile.from;
  Outgoing out;
  if (!profile.from.empty()) {
    Result<MailAddress> sender = parseMailbox(profile.from);
    if (!sender) return sender.status().within(profileSettingName(profile.name, "FROM"));
    out.sender = sender->address;
  }
  Result<std::vector<std::string>> envelope =
      to_only ? receivers({message.to}) : receivers({message.to, message.cc, message.bcc});
  if (!envelope) return envelope.status();
  out.receivers = std::move(envelope).value();
  if (Status attached = attach(message, attachments); !attached.ok()) return attached;
  Result<std::string> text = formatMessage(message, mailDate(), newMessageId(profile.from));
  if (!text) return text.status();
  out.text = std::move(text).value();
  return out;
}

// Sends the message. One that cannot be made (an address list that is
// none, an attachment that cannot be read) is not sent: false, its reason on
// the status line and kept for xLastError. A server that refuses it is
// kex::Error for the program's error handler.
bool send(const SmtpProfile& profile, MailMessage message, const Value& attachments, bool to_only) {
  Result<Outgoing> out = prepare(profile, std::move(message), attachments, to_only);
  if (!out) {
    reportFailure(out.status().within("No se pudo enviar el correo"));
    return false;
  }
  if (const Status sent = smtpSend(profile, out->sender, out->receivers, out->text); !sent.ok())
    fail(ErrorKind::kIo, sent.within("No se pudo enviar el correo").reason());
  return true;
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

bool KexMail::newMessage(std::string_view to, std::string_view cc, std::string_view bcc,
                         std::string_view subject, std::string_view text,
                         const Value& attachments) {
  if (!isActive()) return false;
  return send(*oapp_,
              MailMessage{{},
                          std::string(to),
                          std::string(cc),
                          std::string(bcc),
                          std::string(subject),
                          std::string(text),
                          {}},
              attachments, false);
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

bool xmSend(std::string_view to, std::string_view subject, std::string_view text,
            const Value& attachments) {
  if (!xmailer())
    fail(ErrorKind::kOther, std::string("xmSend: no hay sesión de correo (xmLogin)."_l1));
  return send(*xmailer(),
              MailMessage{{}, std::string(to), {}, {}, std::string(subject), std::string(text), {}},
              attachments, true);
}

void xmLogout() {
  if (!xmailer())
    fail(ErrorKind::kOther, std::string("xmLogout: no hay sesión de correo (xmLogin)."_l1));
  xmailer().reset();
}

}  // namespace kex::util
