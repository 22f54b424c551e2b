// The mail procedures by name:
//
//   m = getMailApplication "OFICINA"      # .NULL. when no logon worked
//   newMessage m "Ana <ana@x.uy>" "" "" "Asunto" "Texto" "f1.pdf;notas.txt"
//   xmLogin "OFICINA"                     # 0 when logged on
//   xmSend "ana@x.uy" _ _ "Asunto" "Texto" _
//   xmLogout
#include "base/error.h"
#include "mail/kex_mail.h"
#include "runtime/registry.h"

using kex::Value;
namespace util = kex::util;

KEX_PROCEDURE(getMailApplication, "[profile C] -> O",
              "A kexMail logged on with the mail profile, or null when no logon worked.") {
  // Each call asks for a mailer of its own to hand back as an object, whereas xmLogin, xmSend and
  // xmLogout work on the one the process shares.
  auto mail = util::getMailApplication(args[0].text());
  // A failed logon comes back as an empty pointer and becomes .NULL., so a script must test the
  // result before passing it to newMessage.
  return mail ? Value(kex::ObjectRef(mail)) : Value::null();
}

KEX_PROCEDURE(newMessage,
              "mail O, to C, [cc C], [bcc C], [subject C], [text C], [attachments X] -> L",
              "Sends a plain-text message with its attachments through a kexMail: .T. when "
              "sent; .F. when it is inactive or the message cannot be made (reason reported).") {
  auto mail = args[0].as<util::KexMail>();
  // A wrong object is a mistake in the calling script, so it raises an argument error; .F. is kept
  // for a message that could not be sent.
  if (!mail)
    throw kex::Error(kex::ErrorKind::kArgument, "newMessage: the first argument is no kexMail");
  // The attachments go on as a Value, not as text, because the signature lets them be of any type
  // (X).
  return Value(mail->newMessage(args[1].text(), args[2].text(), args[3].text(), args[4].text(),
                                args[5].text(), args[6]));
}

KEX_PROCEDURE(xmLogin, "[profile C] -> N",
              "Logs the process-wide mailer on with the profile: 0 when it worked, 1 otherwise.") {
  // The number goes back unchanged, and 0 means success, the reverse of the logical results of
  // newMessage and xmSend.
  return util::xmLogin(args[0].text());
}

KEX_PROCEDURE(xmSend, "to C, [cc C], [bcc C], [subject C], [text C], [attachments X] -> L",
              "Sends a plain-text message with its attachments through the mailer to the To "
              "addresses only: .F. when the message cannot be made (reason reported).") {
  // The cc and bcc arguments, args[1] and args[2], keep their places in the call but are not
  // passed on: only the To list receives the message.
  return Value(util::xmSend(args[0].text(), args[3].text(), args[4].text(), args[5]));
}

KEX_PROCEDURE(xmLogout, "-> L", "Logs the process-wide mailer off and releases it.") {
  util::xmLogout();
  return Value(true);
}
