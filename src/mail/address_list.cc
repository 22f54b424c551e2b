#include "mail/address_list.h"

#include "base/latin1.h"
#include "mail/mail_message.h"

namespace kex::util {
namespace {

using namespace kex::literals;

// The lexical pieces of RFC 5322 3.2: words (atoms, with the obsolete
// phrase's dots as separate specials), quoted strings, domain literals,
// angle addresses (their raw inside, read again as an address), and the
// specials that separate them. Comments and blanks are dropped, remembered
// only as a blank before the next piece.
enum class Kind { kWord, kQuoted, kLiteral, kAngle, kSpecial };

struct Token {
  Kind kind;
  std::string text;  // kQuoted: unescaped; kLiteral: with its brackets; kAngle: the inside
  bool blank_before;
  std::size_t start, end;  // where it stands in the scanned text
};

constexpr std::string_view kSpecials = "()<>[]:;@\\,.\"";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

Status invalid(std::string_view list, std::string_view why) {
  return Status(FailureKind::kInvalid,
                std::string("Lista de direcciones de correo no válida ("_l1) + std::string(list) +
                    "): " + std::string(why));
}

// The end of a quoted string, comment or bracketed part opened at `at`
// (the index just past its closer), npos when it does not close. Quoted
// pairs ("\x") are skipped; comments nest; quotes inside an angle address
// may hold a ">".
std::size_t closing(std::string_view text, std::size_t at) {
  const char open = text[at];
  const char close = open == '"' ? '"' : open == '(' ? ')' : open == '<' ? '>' : ']';
  int depth = 0;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && open != '[') {
      ++i;
    } else if (open == '<' && (c == '"' || c == '(')) {
      i = closing(text, i);
      if (i == std::string_view::npos) return i;
      --i;
    } else if (open == '(' && c == '(') {
      ++depth;
    } else if (c == close) {
      if (depth == 0) return i + 1;
      --depth;
    }
  }
  return std::string_view::npos;
}

std::string unescaped(std::string_view quoted) {
  std::string out;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
    out += quoted[i];
  }
  return out;
}

Result<std::vector<Token>> tokenize(std::string_view text, std::string_view list) {
  std::vector<Token> tokens;
  bool blank = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (isBlank(c)) {
      blank = true;
      ++i;
      continue;
    }
    if (c == '"' || c == '(' || c == '<' || c == '[') {
      const std::size_t end = closing(text, i);
      if (end == std::string_view::npos)
        return invalid(list, c == '"'   ? std::string_view("comillas sin cerrar")
                             : c == '(' ? std::string_view("un ( sin su )")
                             : c == '<' ? std::string_view("un < sin su >")
                                        : std::string_view("un [ sin su ]"));
      const std::string_view inside = text.substr(i + 1, end - i - 2);
      if (c == '(') {
        blank = true;  // a comment counts as a blank
      } else {
        const Kind kind = c == '"' ? Kind::kQuoted : c == '<' ? Kind::kAngle : Kind::kLiteral;
        tokens.push_back({kind,
                          kind == Kind::kQuoted  ? unescaped(inside)
                          : kind == Kind::kAngle ? std::string(inside)
                                                 : std::string(text.substr(i, end - i)),
                          blank, i, end});
        blank = false;
      }
      i = end;
      continue;
    }
    if (c == ')' || c == '>' || c == ']' || c == '\\')
      return invalid(list, std::string("un ") + c + " suelto");
    std::size_t end = i + 1;
    if (kSpecials.find(c) == std::string_view::npos) {
      while (end < text.size() && !isBlank(text[end]) &&
             kSpecials.find(text[end]) == std::string_view::npos)
        ++end;
    }
    const Kind kind = kSpecials.find(c) == std::string_view::npos ? Kind::kWord : Kind::kSpecial;
    tokens.push_back({kind, std::string(text.substr(i, end - i)), blank, i, end});
    blank = false;
    i = end;
  }
  return tokens;
}

bool isWordLike(const Token& t) {
  return t.kind == Kind::kWord || t.kind == Kind::kQuoted || t.kind == Kind::kLiteral;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A bare address ("local@domain", RFC 5322 3.4.1) of tokens: words, quoted strings and
// literals joined by "." and one "@", nothing else; checked so that it can
// stand in an SMTP command (ASCII, no blank outside a quoted local part).
Result<std::string> bareAddress(const std::vector<Token>& tokens, std::string_view item,
                                std::string_view list) {
  const std::string where = "\"" + std::string(item) + "\" ";
  std::string address;
  int ats = 0;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    if (k > 0 && isWordLike(t) && isWordLike(tokens[k - 1]))
      return invalid(list, where + std::string("no es una dirección (¿falta <...>?)"_l1));
    if (t.kind == Kind::kAngle || (t.kind == Kind::kSpecial && t.text != "." && t.text != "@"))
      return invalid(list, where + std::string("no es una dirección"_l1));
    if (t.text == "@" && t.kind == Kind::kSpecial) ++ats;
    if (t.kind == Kind::kLiteral) {
      // A literal is an IP address ("[10.0.0.1]", "[IPv6:...]"): anything
      // else in it (an "@", a quote) would mislead a reader that splits the
      // address at its last "@" or reads quotes through it.
      if (t.text.find_first_not_of("[]0123456789.:-abcdefABCDEFIPv \t") != std::string::npos)
        return invalid(list, where + std::string("no es una dirección (local@dominio)"_l1));
      // Blanks inside a domain literal are obsolete folding (RFC 5322 4.4).
      for (char c : t.text) {
        if (!isBlank(c)) address += c;
      }
    } else {
      address += t.kind == Kind::kQuoted ? quoted(t.text) : t.text;
    }
  }
  const std::size_t at = address.rfind('@');
  if (ats != 1 || at == 0 || at + 1 == address.size() || address[at - 1] == '.' ||
      address[at + 1] == '.' || address.front() == '.' || address.back() == '.')
    return invalid(list, where + std::string("no es una dirección (local@dominio)"_l1));
  // No angle bracket either, even quoted: the envelope writes the address
  // between angle brackets, and some servers end it at the first ">".
  for (unsigned char c : address) {
    if (c < 32 || c > 126 || c == '<' || c == '>')
      return invalid(list, where + std::string("tiene caracteres que una dirección no admite"_l1));
  }
  return address;
}

constexpr std::size_t kLongestName = 256;

// Whether the header writes the name as RFC 2047 encoded words, which fold
// between them at any length.
bool goesAsEncodedWords(std::string_view name) {
  const std::string line = oneLine(name);
  return encodeHeaderText(line, HeaderTextPlace::kPhrase) != line;
}

std::string displayName(const std::vector<Token>& tokens) {
  std::string name;
  for (const Token& t : tokens) {
    if (t.blank_before && !name.empty()) name += ' ';
    name += t.text;
  }
  return name;
}

// One item of the list: none when it is empty.
Result<std::optional<MailAddress>> mailbox(const std::vector<Token>& tokens, std::string_view text,
                                           std::string_view list) {
  if (tokens.empty()) return std::optional<MailAddress>();
  const std::string_view item =
      text.substr(tokens.front().start, tokens.back().end - tokens.front().start);
  std::size_t angle = tokens.size();
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].kind != Kind::kAngle) continue;
    if (angle != tokens.size() || k + 1 != tokens.size())
      return invalid(list, "\"" + std::string(item) + std::string("\" tiene texto tras <...>"_l1));
    angle = k;
  }
  if (angle == tokens.size()) {
    Result<std::string> address = bareAddress(tokens, item, list);
    if (!address) return address.status();
    return std::optional<MailAddress>(MailAddress{"", std::move(address).value()});
  }
  Result<std::vector<Token>> inside = tokenize(tokens[angle].text, list);
  if (!inside) return inside.status();
  std::vector<Token> bare = std::move(inside).value();
  // An obsolete source route ("<@relay:ana@x.uy>") is dropped (RFC 5322 4.4).
  for (std::size_t k = 0; k < bare.size(); ++k) {
    if (bare[k].kind == Kind::kSpecial && bare[k].text == ":" && bare.front().text == "@") {
      bare.erase(bare.begin(), bare.begin() + static_cast<std::ptrdiff_t>(k + 1));
      break;
    }
  }
  Result<std::string> address = bareAddress(bare, item, list);
  if (!address) return address.status();
  const std::vector<Token> words(tokens.begin(),
                                 tokens.begin() + static_cast<std::ptrdiff_t>(angle));
  std::string name = displayName(words);
  // A header line holds at most 998 characters (RFC 5322 2.1.1), and a name
  // written as it is, without blanks, cannot be folded: a longer name than
  // any person's is refused rather than written past the limit. A name that
  // goes as encoded words folds, and is kept at any length: its encoded
  // form, read back from a header, is longer than the name itself.
  if (name.size() > kLongestName && !goesAsEncodedWords(name)) {
    return invalid(list, "\"" + std::string(item) +
                             std::string("\" tiene un nombre de más de "_l1) +
                             std::to_string(kLongestName) + " caracteres");
  }
  return std::optional<MailAddress>(MailAddress{std::move(name), std::move(address).value()});
}

// atext of RFC 5322 3.2.3: what a name may hold without quotes.
bool isAtext(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

bool plainPhrase(std::string_view name) {
  if (name.front() == ' ' || name.back() == ' ' || name.find("  ") != std::string_view::npos)
    return false;
  for (char c : name) {
    if (c != ' ' && !isAtext(c)) return false;
  }
  return true;
}

}  // namespace

Result<std::vector<MailAddress>> parseAddressList(std::string_view latin1) {
  Result<std::vector<Token>> scanned = tokenize(latin1, latin1);
  if (!scanned) return scanned.status();
  std::vector<MailAddress> list;
  std::vector<Token> item;
  auto finish = [&]() -> Status {
    Result<std::optional<MailAddress>> one = mailbox(item, latin1, latin1);
    item.clear();
    if (!one) return one.status();
    if (*one) list.push_back(std::move(**one));
    return Status();
  };
  for (Token& t : scanned.value()) {
    if (t.kind == Kind::kSpecial && (t.text == "," || t.text == ";")) {
      if (Status done = finish(); !done.ok()) return done;
    } else if (t.kind == Kind::kSpecial && t.text == ":") {
      item.clear();  // a group's name: its members follow
    } else {
      item.push_back(std::move(t));
    }
  }
  if (Status done = finish(); !done.ok()) return done;
  return list;
}

Result<MailAddress> parseMailbox(std::string_view latin1) {
  Result<std::vector<MailAddress>> list = parseAddressList(latin1);
  if (!list) return list.status();
  if (list->size() != 1)
    return invalid(latin1,
                   list->empty() ? "no tiene dirección"_l1 : "tiene más de una dirección"_l1);
  return std::move(list->front());
}

std::string formatMailbox(const MailAddress& mailbox) {
  if (mailbox.name.empty()) return mailbox.address;
  // Line breaks go as blanks first, as the encoding would turn them, so
  // that the choice between atoms, quotes and encoded words sees the text
  // that is written.
  const std::string name = oneLine(mailbox.name);
  const std::string encoded = encodeHeaderText(name, HeaderTextPlace::kPhrase);
  const std::string phrase = encoded != name ? encoded : plainPhrase(name) ? name : quoted(name);
  return phrase + " <" + mailbox.address + ">";
}

std::string formatAddressList(const std::vector<MailAddress>& list, std::string_view header_name) {
  constexpr std::size_t kLine = 78;
  std::string out;
  std::size_t length = header_name.size() + 2;  // "To: "
  for (const MailAddress& m : list) {
    const std::string piece = formatMailbox(m);
    if (!out.empty()) {
      const bool fold = length + 2 + piece.size() > kLine;
      out += fold ? ",\r\n " : ", ";
      length = fold ? 1 : length + 2;
    }
    out += piece;
    const std::size_t last_break = piece.rfind("\r\n");
    length =
        last_break == std::string::npos ? length + piece.size() : piece.size() - last_break - 2;
  }
  return out;
}

}  // namespace kex::util
