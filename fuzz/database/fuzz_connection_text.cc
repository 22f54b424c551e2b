// Connection strings and driver texts come from the configuration and from
// drivers: parsing them, removing their passwords, adapting statement texts
// and reading date texts must hold for any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/latin1.h"
#include "data/connection_string.h"
#include "data/dbms.h"
#include "data/server_plan.h"
#include "data/statement.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace kex::data;
  (void)scrubSecrets(text);
  // A password written as PWD=<value> never survives.
  std::string value;
  for (char c : text)
    if (c != ';' && c != '{' && c != '}' && c != '\r' && c != '\n') value += c;
  value.erase(0, value.find_first_not_of(" \t\f\v"));
  if (!value.empty()) {
    const std::string cs = "Uid=u;PWD=" + value + ";Server=s";
    if (scrubSecrets(cs) != "Uid=u;PWD=***;Server=s") __builtin_trap();
    if (connectionStringValue(cs, "pwd").value_or("") != std::string(kex::trimRight(value)))
      __builtin_trap();
  }
  // Any password, as the data store writes it, reads back whole and is
  // masked whole.
  const std::string written = appendAttribute("Uid=u", "PWD", text) + "Server=s";
  if (connectionStringValue(written, "PWD") != std::string(text)) __builtin_trap();
  if (scrubSecrets(written) != "Uid=u;PWD=***;Server=s") __builtin_trap();
  (void)connectionStringValue(text, "Database");
  (void)appendAttribute(std::string(text), "PWD", text);
  for (Dbms dbms : {Dbms::kInformix, Dbms::kPostgres, Dbms::kSqlite, Dbms::kOther}) {
    (void)adaptSql(dbms, text);
    (void)statusOfError(dbms, static_cast<long>(size) - 300, text.substr(0, 5), text);
  }
  // A statement planned on the server is run with one marker per
  // parameter the plan numbers, and its text keeps everything but them.
  if (const auto plan = serverPlan(text, "p", {"::int4", ""})) {
    if (plan->prepare.rfind("PREPARE p AS ", 0) != 0) __builtin_trap();
    std::size_t markers = 0;
    for (char c : plan->execute) markers += c == '?';
    if (markers == 0 || plan->prepare.find("$" + std::to_string(markers)) == std::string::npos)
      __builtin_trap();
  }
  const kex::Date d = dateFromSqlText(text);
  if (!d.empty() && d.year() < 100) __builtin_trap();
  return 0;
}
