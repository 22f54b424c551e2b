// Plain-text mail as an Internet message (RFC 5322 with MIME, RFC 2045 to
// 2047): the headers Date, From, To, Cc, Subject, Message-ID, MIME-Version,
// Content-Type text/plain with charset ISO-8859-1 and a quoted-printable
// body, lines ending in CR LF. With attachments the message is
// multipart/mixed: the text first, then each file (attachment.h).
//
// From, To and Cc are address lists (address_list.h): display names are
// kept, written as encoded words when they are not ASCII.
//
// The library's texts are Latin-1 and go out as such: a subject with
// accents (or with "=?" in it) is an encoded word (=?ISO-8859-1?Q?...?=),
// the body is quoted-printable. Line breaks inside a header value (To, Cc, Subject) are
// turned into blanks, so that no caller's text can add a header. Bcc
// receivers get the message without a header that names them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "mail/attachment.h"

namespace kex::util {

struct MailMessage {
  std::string from;  // the sender's mailbox: "ana@x.uy" or "Ana <ana@x.uy>"
  std::string to;    // address lists, items separated by ";" or ","
  std::string cc;
  std::string bcc;
  std::string subject;  // Latin-1
  std::string body;     // Latin-1, lines separated by CR LF, LF or CR
  std::vector<Attachment> attachments;
};

// Where an encoded word stands: in unstructured text (Subject) or as a
// display name, where RFC 2047 5(3) also keeps "." out of the bare letters.
enum class HeaderTextPlace { kText, kPhrase };

// The text with its line breaks as blanks, as one header line holds it.
std::string oneLine(std::string_view text);

// A header value as encoded words when it holds bytes outside printable
// ASCII or a text a mail reader would take for an encoded word ("=?"), else
// the value itself.
std::string encodeHeaderText(std::string_view latin1,
                             HeaderTextPlace place = HeaderTextPlace::kText);

// The body as quoted-printable lines of at most 76 characters.
std::string quotedPrintable(std::string_view latin1);

// The whole message. `date` is the Date header's value and `message_id` the
// Message-ID's (with its angle brackets); see mailDate and newMessageId.
// Fails, kInvalid, when From, To or Cc is no address list.
[[nodiscard]] Result<std::string> formatMessage(const MailMessage& message, std::string_view date,
                                                std::string_view message_id);

// Now, as RFC 5322 writes a date: "Tue, 22 Dec 2026 11:40:05 -0300".
std::string mailDate();
// A new unique "<random.time@domain>", the domain taken from the sender's
// mailbox ("localhost" when it has none).
std::string newMessageId(std::string_view from);

}  // namespace kex::util
