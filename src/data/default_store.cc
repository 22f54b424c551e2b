#include "data/default_store.h"

#include <filesystem>
#include <system_error>

#include "base/config.h"
#include "base/latin1.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/data_access.h"
#include "platform/core_dumps.h"

namespace kex::data {

namespace {

bool& connectTried() {
  static bool tried = false;
  return tried;
}

Isolation isolationOf(int level) {
  switch (level) {
    case 1:
      return Isolation::kReadUncommitted;
    case 2:
      return Isolation::kReadCommitted;
    case 3:
      return Isolation::kRepeatableRead;
    case 4:
      return Isolation::kSerializable;
    default:
      return Isolation::kReadCommitted;
  }
}

}  // namespace

DataStoreSettings defaultStoreSettings() {
  const Config& config = Config::global();
  DataStoreSettings s;
  // Trimming makes a blank setting count as empty, which selects the embedded database. Settings
  // not read here keep the defaults of DataStoreSettings.
  s.data_source = std::string(trim(config.getOr("DefaultDataSource", "")));
  s.user = config.getOr("DefaultUser", "");
  s.password = config.getOr("DefaultPassword", "");
  return s;
}

std::string connectionStringOf(const DataStoreSettings& s) {
  std::string cs;
  if (s.data_source.empty())
    cs = kEmbeddedDataSource;
  else if (isConnectionString(s.data_source))
    cs = s.data_source;
  else
    cs = appendAttribute("", "DSN", s.data_source);
  // The extra attributes are written as ";Key=value;..." after the rest.
  std::string_view extra = s.extra_attributes;
  while (!extra.empty() && extra.front() == ';') extra.remove_prefix(1);
  if (!extra.empty()) {
    if (!cs.empty() && cs.back() != ';') cs += ';';
    cs += extra;
  }
  // Moved, not copied, and room made first: each copy or regrowth of a
  // text that holds the password would leave one more in freed memory.
  cs.reserve(cs.size() + s.user.size() + s.password.size() + 16);
  if (!s.user.empty()) cs = appendAttribute(std::move(cs), "UID", s.user);
  if (!s.password.empty()) cs = appendAttribute(std::move(cs), "PWD", s.password);
  return cs;
}

void connectDefaultStore() {
  if (connectTried()) return;
  connectTried() = true;

  DataStoreSettings settings = defaultStoreSettings();
  if (settings.data_source.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(kEmbeddedDatabase, ec)) {
      fatalStop("Database not found: " +
                utf8ToLatin1(
                    std::filesystem::absolute(kEmbeddedDatabase, ec).lexically_normal().string()) +
                ".");
    }
  }
  registerSecret(settings.password);
  for (const char* keyword : {"PWD", "Password"}) {
    if (auto pwd = connectionStringValue(settings.data_source, keyword)) {
      registerSecret(*pwd);
      wipeSecret(*pwd);
    }
  }
  // A password among the driver's libpq options (Pqopt) is masked by the
  // keyword rule where a message quotes "password=..." (not where a driver
  // echoes the bare value), and it too stays out of core dumps.
  if (carriesPassword(settings.data_source)) platform::keepSecretsOutOfCoreDumps();
  std::string cs = connectionStringOf(settings);
  wipeSecret(settings.password);

  const int handle = addConnection();
  Connection* c = connection(handle);
  {
    const WipedAtEnd wiped(cs);  // also when the connect throws; the driver keeps its own copy
    lockRetry(handle, [&] { return c->connect(cs); });
  }
  setDefaultHandle(handle);
  setConnected(true);
  lockRetry(handle, [&] { return c->runConnectStatement(kNoWaitStatement); });
  lockRetry(handle, [&] {
    return c->open(isolationOf(settings.isolation_level), settings.transaction_integrity);
  });
}

bool defaultStoreConnectTried() { return connectTried(); }

void resetDefaultStore() {
  endDataAccess();
  connectTried() = false;
}

void endOfRun() {
  // A run that never connected has no handle to commit on, hence both tests.
  if (defaultHandle() >= 0 && isConnected()) commit(defaultHandle());
}

}  // namespace kex::data
