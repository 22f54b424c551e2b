// kexMail and the xmailer procedures: plain-text mail through an SMTP
// server chosen by a profile of settings (see smtp_client.h).
//
// "The mail application" is the profile's server; "logging on" connects to
// it and authenticates. A profile that is unknown or whose logon fails
// brings up the logon question of the user-interface port (pick or type a
// profile; a terminal prompt on the console), as the desktop client's logon
// dialog did; cancelling it leaves the object inactive. Each failed logon
// shows its reason on the status line and keeps it for xLastError.
//
//   auto mail = kex::util::getMailApplication("OFICINA");   // null: inactive
//   if (mail) mail->newMessage("Ana <ana@x.uy>", "", "", "Reuni\xf3n", "Texto",
//                              Value("c:\\facturas\\f1.pdf"));
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "mail/smtp_profile.h"

namespace kex::util {

class KexMail : public Object {
 public:
  static constexpr std::string_view kClassName = "kexMail";
  std::string_view className() const override { return kClassName; }

  ~KexMail() override { destroy(); }

  // getMailApplication, then getMailSession(profile) when it got one.
  void init(std::string_view profile);
  // Takes the mail service (there is no client to attach to: the object
  // always holds its own, newapp true).
  void getMailApplication();
  // Logs on with the profile; on failure asks the user for a profile and
  // tries that one. logon() tells how it went.
  void getMailSession(std::string_view profile);
  // Logs off and lets go of the service; the object is inactive afterwards.
  void exitMailApplication();
  bool isActive() const { return oapp_.has_value() && logon_; }
  // When active, sends one message to To, CC and BCC (address lists, see
  // address_list.h) with the attachments (file names separated by ";", or
  // an array of them; see attachment.h): true when the server took it. A
  // message that cannot be made (an address list that is none, a file that
  // cannot be read) is not sent: false, its reason on the status line and
  // kept for xLastError. A server that refuses it is kex::Error(kIo) for the
  // error handler, with the server's reply, also kept for xLastError.
  // Inactive: nothing, no report, false.
  bool newMessage(std::string_view to, std::string_view cc, std::string_view bcc,
                  std::string_view subject, std::string_view text, const Value& attachments);
  void destroy() { exitMailApplication(); }
  // A failure inside an operation, for the program's error handler:
  // kex::Error(kOther) naming the error, the operation and the line.
  [[noreturn]] void error(int number, std::string_view operation, int line) const;

  bool logon() const { return logon_; }
  bool newapp() const { return newapp_; }
  // The profile logged on with, when active.
  const SmtpProfile* profile() const { return oapp_ ? &*oapp_ : nullptr; }

 private:
  bool logOnWith(std::string_view profile);

  std::optional<SmtpProfile> oapp_;  // the mail service: the profile's server
  bool newapp_ = false;
  bool logon_ = false;
  bool service_ = false;  // getMailApplication ran
};

// A new kexMail for the profile when it is active afterwards, else null.
std::shared_ptr<KexMail> getMailApplication(std::string_view profile);

// The process-wide mail connection xmailer: 0 when a logon worked (with the
// profile, or with one the user picked), 1 otherwise. No message box: a
// failed logon's reason goes to the status line and xLastError.
int xmLogin(std::string_view profile);
// Sends to the To addresses only (cc and bcc are not used), with the
// attachments as newMessage takes them: true when sent, false (reported)
// when the message cannot be made. Without xmLogin, or when the server
// refuses, kex::Error for the handler.
bool xmSend(std::string_view to, std::string_view subject, std::string_view text,
            const Value& attachments);
// Logs off and releases xmailer; without xmLogin kex::Error for the handler.
void xmLogout();

}  // namespace kex::util
