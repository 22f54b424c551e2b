#include "data/data_access.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "data/connection.h"
#include "data/odbc.h"
#include "data/statement.h"

namespace kex::data {

namespace {

// Handles count up for the life of the process, so that a handle kept from
// before the layer was ended never names a later connection or statement.
// Slots are indexed by handle and never reused (a slot ended is empty);
// slot 0, made with the first connection or statement, is never used.
struct Layer {
  std::vector<std::unique_ptr<Connection>> connections;
  std::vector<std::unique_ptr<Statement>> statements;
  std::vector<int> statement_connection;  // by statement handle
  int default_handle = -1;
  bool connected = false;
};

// Initialised before any code runs (constinit), so that the handle look-up
// behind every call needs no guard of a function-local static.
constinit Layer g_layer;

Layer& layer() { return g_layer; }

// (connection, id) -> handle; looked up only to declare a statement.
std::map<std::pair<int, std::string>, int>& declared() {
  static std::map<std::pair<int, std::string>, int> map;
  return map;
}

template <class T>
T* byHandle(const std::vector<std::unique_ptr<T>>& list, int handle) {
  // Null covers both a handle out of range and a slot already ended, so callers need just one
  // test.
  if (handle < 1 || static_cast<std::size_t>(handle) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(handle)].get();
}

// The return code of a call on a handle that names no statement: an error
// recorded on the default connection, so that the classifier reports it.
int invalidStatement(int handle) {
  // Without a default connection there is nowhere to record the text, and the error code alone
  // goes back.
  if (Connection* c = connection(defaultHandle()))
    c->recordError("Invalid statement handle " + std::to_string(handle) + ".", "HY000", 0);
  return kRcError;
}

// An unknown handle falls back to the default connection, the same one invalidStatement records
// its error on, so the classifier looks where the message is.
int connectionOf(int handle) {
  if (!statement(handle)) return defaultHandle();
  return layer().statement_connection[static_cast<std::size_t>(handle)];
}

// A call on a statement inside the lock-retry loop. The statement is looked
// up once: only a lock conflict repeats the call, and nothing between two
// attempts can end the statement (a fatal error throws out of the loop).
template <class Call>
int retried(int handle, Call&& call) {
  Statement* s = statement(handle);
  if (!s) return lockRetry(defaultHandle(), [&] { return invalidStatement(handle); });
  const int conn = layer().statement_connection[static_cast<std::size_t>(handle)];
  return lockRetry(conn, [&] { return call(*s); });
}

// A declaration step: not classified.
template <class Call>
int declaring(int handle, Call&& call) {
  // An unknown handle gives kRcError with no message recorded.
  Statement* s = statement(handle);
  return s ? call(*s) : kRcError;
}

}  // namespace

int addConnection() {
  if (layer().connections.empty()) layer().connections.emplace_back();
  layer().connections.push_back(std::make_unique<Connection>());
  return static_cast<int>(layer().connections.size() - 1);
}

Connection* connection(int handle) { return byHandle(layer().connections, handle); }
Statement* statement(int handle) { return byHandle(layer().statements, handle); }

int defaultHandle() { return layer().default_handle; }
void setDefaultHandle(int handle) { layer().default_handle = handle; }
bool isConnected() { return layer().connected; }
void setConnected(bool connected) { layer().connected = connected; }

void endDataAccess() {
  Layer& l = layer();
  // Statements first: their handles belong to the connections.
  declared().clear();
  for (auto& s : l.statements) s.reset();
  for (auto& c : l.connections) {
    if (c) c->disconnect();
    c.reset();
  }
  releaseOdbcEnvironment();
  l.default_handle = -1;
  l.connected = false;
}

bool isDeclared(int conn, std::string_view id, int& handle) {
  // The procedure's handle variable usually names the statement already:
  // found without a look-up.
  if (const Statement* s = statement(handle);
      s && layer().statement_connection[static_cast<std::size_t>(handle)] == conn && s->id() == id)
    return true;
  const auto it = declared().find({conn, std::string(id)});
  if (it == declared().end() || !statement(it->second)) return false;
  handle = it->second;
  return true;
}

int declare(int conn, std::string_view owner, std::string_view id, std::string_view cursor,
            int mode) {
  Connection* c = connection(conn);
  if (!c) {
    classify(kRcError, conn);
    return -1;
  }
  auto s = std::make_unique<Statement>(*c, std::string(owner), std::string(id), std::string(cursor),
                                       mode);
  const int rc = s->allocate();
  if (classify(rc, conn) != kStatusOk) return -1;
  if (layer().statements.empty()) {
    layer().statements.emplace_back();
    layer().statement_connection.push_back(0);
  }
  layer().statements.push_back(std::move(s));
  layer().statement_connection.push_back(conn);
  const int handle = static_cast<int>(layer().statements.size() - 1);
  declared()[{conn, std::string(id)}] = handle;
  return handle;
}

int setCommandText(int handle, std::string_view sql) {
  return declaring(handle, [&](Statement& s) { return s.setCommandText(sql); });
}

int setFetchSize(int handle, int rows) {
  return declaring(handle, [&](Statement& s) { return s.setFetchSize(rows); });
}

int bindColumn(int handle, int column, CType type, int width) {
  return declaring(handle, [&](Statement& s) { return s.bindColumn(column, type, width); });
}

int bindParameter(int handle, int parameter, CType program_type, SqlType sql_type, int precision,
                  int scale, int width) {
  return declaring(handle, [&](Statement& s) {
    return s.bindParameter(parameter, program_type, sql_type, precision, scale, width);
  });
}

int setParameter(int handle, int parameter, std::string_view text, int width) {
  // Longer text is cut, not refused: with width 7, ten characters become the first seven. Width 0
  // means no limit, and shorter text is not padded here.
  if (width > 0 && text.size() > static_cast<std::size_t>(width))
    text = text.substr(0, static_cast<std::size_t>(width));
  return declaring(handle, [&](Statement& s) { return s.setParameter(parameter, text); });
}

int setParameter(int handle, int parameter, const std::string& text, int width) {
  return setParameter(handle, parameter, std::string_view(text), width);
}

int setParameter(int handle, int parameter, const char* text) {
  // The length is found by scanning for the NUL, so the pointer must not be null.
  return setParameter(handle, parameter, std::string_view(text));
}

int setParameter(int handle, int parameter, std::int32_t number) {
  return declaring(handle, [&](Statement& s) { return s.setParameter(parameter, number); });
}

int setParameter(int handle, int parameter, std::int16_t number) {
  return declaring(handle, [&](Statement& s) { return s.setParameter(parameter, number); });
}

int setParameter(int handle, int parameter, double number) {
  return declaring(handle, [&](Statement& s) { return s.setParameter(parameter, number); });
}

int setParameter(int handle, int parameter, Date date) {
  return declaring(handle, [&](Statement& s) { return s.setParameter(parameter, date); });
}

int setParameter(int handle, int parameter, const Value& value) {
  return declaring(handle, [&](Statement& s) { return s.setParameter(parameter, value); });
}

int fetchFirst(int handle) {
  return retried(handle, [](Statement& s) { return s.fetchFirst(); });
}

int fetchNext(int handle) {
  return retried(handle, [](Statement& s) { return s.fetchNext(); });
}

int execute(int handle) {
  return retried(handle, [](Statement& s) { return s.execute(); });
}

int getColumn(int handle, int column, std::string& text) {
  return declaring(handle, [&](Statement& s) { return s.getColumn(column, text); });
}
int getColumn(int handle, int column, std::int16_t& number) {
  return declaring(handle, [&](Statement& s) { return s.getColumn(column, number); });
}
int getColumn(int handle, int column, std::int32_t& number) {
  return declaring(handle, [&](Statement& s) { return s.getColumn(column, number); });
}
int getColumn(int handle, int column, double& number) {
  return declaring(handle, [&](Statement& s) { return s.getColumn(column, number); });
}
int getColumn(int handle, int column, Date& date) {
  return declaring(handle, [&](Statement& s) { return s.getColumn(column, date); });
}
int getColumn(int handle, int column, Value& value) {
  return declaring(handle, [&](Statement& s) { return s.getColumn(column, value); });
}

int bindColumns(int handle, const Targets& targets) {
  return declaring(handle, [&](Statement& s) {
    // Stops at the first column that fails; those before it stay bound. Target 0 is column 1.
    for (std::size_t i = 0; i < targets.size(); ++i)
      if (const int rc =
              s.bindColumn(static_cast<int>(i + 1), targets[i].type(), targets[i].width());
          rc != kRcOk)
        return rc;
    return kRcOk;
  });
}

int getColumns(int handle, const Targets& targets) {
  return declaring(handle, [&](Statement& s) { return s.getColumns(targets); });
}

int markClosable(int handle) {
  // Handle 0 is not skipped: it names the unused slot and is reported as an invalid statement.
  if (handle < 0) return 0;
  Statement* s = statement(handle);
  const int rc = s ? s->closeResult() : invalidStatement(handle);
  return classify(rc, connectionOf(handle));
}

int close(int handle) {
  Statement* s = statement(handle);
  const int rc = s ? s->closeResult() : kRcError;
  // Any failure, an unknown or negative handle included, closes every connection and drops every
  // statement, not just this one.
  if (rc != kRcOk) endDataAccess();
  return rc;
}

int commit(int conn) {
  // SQLite can refuse a commit while a reader finishes ("database is
  // locked"): that is a lock conflict to repeat, never a commit done.
  Connection* c = connection(conn);
  if (c && c->dbms() == Dbms::kSqlite) return lockRetry(conn, [&] { return c->commit(); });
  // Other systems get a single attempt, and an unknown connection is classified as an error.
  return classify(c ? c->commit() : kRcError, conn);
}

}  // namespace kex::data
