// Plain-text mail as an Internet message (RFC 5322 with MIME, RFC 2045 to
// 2047): the headers Date, From, To, Cc, Subject, Message-ID, MIME-Version,
// Content-Type text/plain with charset ISO-8859-1 and a quoted-printable
// body, lines ending in CR LF.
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

namespace kex::util {

struct MailMessage {
  std::string from;  // the sender's address
  std::string to;    // addresses separated by ";" or ","
  std::string cc;
  std::string bcc;
  std::string subject;  // Latin-1
  std::string body;     // Latin-1, lines separated by CR LF, LF or CR
};

// The addresses of a list ("Ana <ana@x.uy>; luis@y.uy" gives ana@x.uy and
// luis@y.uy): the part in angle brackets when there is one, else the trimmed
// item; empty items are dropped.
std::vector<std::string> mailAddresses(std::string_view list);

// A header value as encoded words when it holds bytes outside printable
// ASCII or a text a mail reader would take for an encoded word ("=?"), else
// the value itself.
std::string encodeHeaderText(std::string_view latin1);

// The body as quoted-printable lines of at most 76 characters.
std::string quotedPrintable(std::string_view latin1);

// The whole message. `date` is the Date header's value and `message_id` the
// Message-ID's (with its angle brackets); see mailDate and newMessageId.
std::string formatMessage(const MailMessage& message, std::string_view date,
                          std::string_view message_id);

// Now, as RFC 5322 writes a date: "Tue, 22 Dec 2026 11:40:05 -0300".
std::string mailDate();
// A new unique "<random.time@domain>", the domain taken from the address.
std::string newMessageId(std::string_view from);

}  // namespace kex::util
