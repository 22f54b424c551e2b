// ODBC connection strings ("Key=value;Key={value};...") and keeping the
// passwords they hold out of every text the program shows or logs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kex::data {

// The value of a keyword (without regard to case, braces removed), or none.
std::optional<std::string> connectionStringValue(std::string_view connection_string,
                                                 std::string_view keyword);

// True when the text is a connection string rather than a data source name.
bool isConnectionString(std::string_view data_source);

// True when the connection string carries a password in any form a driver
// takes: a PWD= or Password= pair (any case, a braced value, blanks around
// "="), or a password option inside psqlODBC's libpq options
// ("Pqopt={password=...}", libpq's own "keyword = value" form).
[[nodiscard]] bool carriesPassword(std::string_view connection_string);

// Adds "Keyword=value;" to a connection string; a value holding ';', '{',
// '}' or a line break, or with blanks or tabs at its ends, is written in
// braces ("}" doubled).
std::string appendAttribute(std::string connection_string, std::string_view keyword,
                            std::string_view value);

// The connection string without the pairs of a keyword (without regard to
// case).
std::string withoutAttribute(std::string_view connection_string, std::string_view keyword);

// True when a value must be written in braces: it holds ';', '{', '}' or a
// line break, or has blanks or tabs at its ends.
bool needsBraces(std::string_view value);

// The connection string as psqlODBC reads it whole. That driver takes a
// UID= value as written, braces included, so a user name that needs braces
// goes in its libpq options instead ("pqopt={user='...'}"). Other strings
// come back unchanged.
std::string forPsqlOdbc(std::string_view connection_string);

// Remembers a secret (a password) so that scrubSecrets() removes it from
// texts wherever it stands, and keeps the process out of core dumps from
// then on (platform::keepSecretsOutOfCoreDumps). Secrets shorter than 4 characters are left to the
// keyword rule only: replacing every "1" or "ab" would make each message
// unreadable while hiding nothing a driver ever echoes.
void registerSecret(std::string_view secret);

// Overwrites the text's bytes before it is emptied, so that a password it
// held does not stay behind in freed memory.
void wipeSecret(std::string& text);

// Wipes the text (wipeSecret) when it goes out of scope, however the scope
// ends: for a copy that holds a password across a call that may throw.
class WipedAtEnd {
 public:
  explicit WipedAtEnd(std::string& text) : text_(text) {}
  WipedAtEnd(const WipedAtEnd&) = delete;
  WipedAtEnd& operator=(const WipedAtEnd&) = delete;
  ~WipedAtEnd() { wipeSecret(text_); }

 private:
  std::string& text_;
};

// The text with the values of PWD=, Password= (any case) and every
// registered secret replaced by "***".
std::string scrubSecrets(std::string_view text);

}  // namespace kex::data
