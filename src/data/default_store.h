// The default data store "Default": the connection of the generated
// procedures. Its settings come from the program's configuration
// (korvane.conf or KORVANE_<KEY>):
//   DefaultDataSource  an ODBC data source name or a full connection string;
//                      not set or empty: the embedded default, the SQLite
//                      database korvane.db in the working folder through the
//                      SQLite ODBC driver "SQLite3"; it must exist (the
//                      run never creates an empty one)
//   DefaultUser, DefaultPassword  the login, if the data source needs one
// None has a built-in value, and the password never shows in a message.
#pragma once

#include <string>

namespace kex::data {

struct DataStoreSettings {
  int connection_type = 1;
  std::string data_source;                 // name or connection string
  int prompt_mode = 3;                     // ask only for missing required login data
  int isolation_level = 1;                 // read uncommitted
  std::string extra_attributes = ";CB=1";  // cursors stay open across a commit
  bool transaction_integrity = true;       // changes are permanent only at commit
  std::string user;
  std::string password;
};

inline constexpr const char* kDefaultStoreName = "Default";
// The embedded default; NoCreat keeps the driver from creating a missing
// file.
inline constexpr const char* kEmbeddedDatabase = "korvane.db";
inline constexpr const char* kEmbeddedDataSource = "Driver=SQLite3;Database=korvane.db;NoCreat=1;";
inline constexpr const char* kNoWaitStatement = "SET LOCK MODE TO NOT WAIT";

// The settings of "Default", read from the configuration in the order the
// data store takes them: data source, prompt mode, isolation level, extra
// attributes, transaction integrity, user, password.
DataStoreSettings defaultStoreSettings();
// The ODBC connection string of a data store's settings.
std::string connectionStringOf(const DataStoreSettings& settings);

// Connects the default data store once per process: connect, the no-wait
// statement and open, each inside the lock-retry loop. A failure shows the
// driver's message and stops (kex::FatalStop); so does a missing korvane.db
// for the embedded default, named with its folder ("Database not found:
// /srv/suite/korvane.db.").
void connectDefaultStore();
// Whether connectDefaultStore() has run in this process.
bool defaultStoreConnectTried();
// Ends the layer and forgets the once-only flag, so that a test can connect
// again.
void resetDefaultStore();

// End of run (EP0): commits the run's transaction on the default data store
// when it is connected (classified once; on SQLite a busy commit repeats).
void endOfRun();

}  // namespace kex::data
