// The data-access layer: declared statements on ODBC connections, reached
// by small integer handles as the generated procedures use them.
//
// A statement is declared once per connection and statement id and reused;
// every fetch-first, fetch-next and execute runs inside the lock-retry loop
// and returns the classified status (0 row or done, 1 duplicate key, 101 end
// of data, 105 object not found, 500 missing referenced key); a fatal error
// throws kex::FatalStop after its message. Example, on the default data
// store (see default_store.h):
//
//   using namespace kex::data;
//   connectDefaultStore();
//   const int conn = defaultHandle();
//   static int h = -1;                       // the procedure's handle variable
//   if (!isDeclared(conn, "P36522", h)) {
//     h = declare(conn, "PFIXCDL1", "P36522", "", 0);
//     setCommandText(h, "SELECT CDocuTip, CDocuFchEm FROM CDOCUM WHERE CDocuFchEm >= ? ");
//     setFetchSize(h, 10);
//     bindColumn(h, 1, CType::kText, 7);
//     bindColumn(h, 2, CType::kDate);
//     bindParameter(h, 1, CType::kDate, SqlType::kDate);
//   }
//   std::string tip(7, ' ');                 // receiving buffers
//   kex::Date emitted;
//   setParameter(h, 1, kex::Date::fromCivil(2025, 7, 1));
//   for (int st = fetchFirst(h); ; st = fetchNext(h)) {
//     getColumn(h, 1, tip);                  // after end of data: unchanged
//     getColumn(h, 2, emitted);
//     if (st == kStatusEndOfData) break;
//     ...
//   }
//   markClosable(h);
//   endOfRun();                              // EP0: the one commit
//
// Numeric parameters: bindParameter(h, n, CType::kLong, SqlType::kNumeric, 7)
// and setParameter(h, n, std::int32_t{...}); texts: CType::kText,
// SqlType::kText, 0, 0, width.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/date.h"
#include "base/value.h"
#include "data/classifier.h"
#include "data/dbms.h"
#include "data/types.h"

namespace kex::data {

class Connection;
class Statement;

// Connections and statements by handle (1, 2, ...); a negative or unknown
// handle finds none.
int addConnection();
Connection* connection(int handle);
Statement* statement(int handle);

// The default connection handle (negative: not connected) and the flag that
// records whether the program is connected.
int defaultHandle();
void setDefaultHandle(int handle);
bool isConnected();
void setConnected(bool connected);

// Ends the data-access layer: every connection rolled back and closed, every
// statement forgotten, the program marked not connected. Nothing is
// committed.
void endDataAccess();

// The statement contract.
bool isDeclared(int connection, std::string_view id, int& handle);
int declare(int connection, std::string_view owner, std::string_view id,
            std::string_view cursor = {}, int mode = 0);
int setCommandText(int handle, std::string_view sql);
int setFetchSize(int handle, int rows);
int bindColumn(int handle, int column, CType type, int width = 0);
int bindParameter(int handle, int parameter, CType program_type, SqlType sql_type,
                  int precision = 0, int scale = 0, int width = 0);
int setParameter(int handle, int parameter, std::string_view text, int width = 0);
int setParameter(int handle, int parameter, const std::string& text, int width = 0);
int setParameter(int handle, int parameter, const char* text);
int setParameter(int handle, int parameter, std::int32_t number);
int setParameter(int handle, int parameter, std::int16_t number);
int setParameter(int handle, int parameter, double number);
int setParameter(int handle, int parameter, Date date);
int setParameter(int handle, int parameter, const Value& value);
int fetchFirst(int handle);
int fetchNext(int handle);
int getColumn(int handle, int column, std::string& text);
int getColumn(int handle, int column, std::int16_t& number);
int getColumn(int handle, int column, std::int32_t& number);
int getColumn(int handle, int column, double& number);
int getColumn(int handle, int column, Date& date);
int getColumn(int handle, int column, Value& value);
int execute(int handle);
// A negative handle (a statement never declared) is skipped and gives 0.
int markClosable(int handle);
// Not classified: a failure ends the data-access layer without a message.
int close(int handle);
int commit(int connection);

// One result column as a procedure receives it: its binding type, its width
// (texts) and the variable that takes its value. A statement's targets,
// listed once in column order, drive both the binding at declaration and
// the reading after every fetch, so that the two cannot drift apart:
//
//   const Targets columns{{tip, 7}, emitted, number};   // text 7, date, long
//   if (!isDeclared(...)) { ...; bindColumns(h, columns); }
//   st = fetchFirst(h);
//   getColumns(h, columns);
class Target {
 public:
  Target(std::string& text, int width) : to_(&text), type_(CType::kText), width_(width) {}
  Target(std::int16_t& number) : to_(&number), type_(CType::kShort) {}
  Target(std::int32_t& number) : to_(&number), type_(CType::kLong) {}
  Target(double& number) : to_(&number), type_(CType::kDouble) {}
  Target(Date& date) : to_(&date), type_(CType::kDate) {}

  CType type() const { return type_; }
  int width() const { return width_; }
  using Variable = std::variant<std::string*, std::int16_t*, std::int32_t*, double*, Date*>;
  const Variable& variable() const { return to_; }

 private:
  Variable to_;
  CType type_;
  int width_ = 0;
};
using Targets = std::vector<Target>;

// bindColumn for columns 1 to n by the targets' types and widths.
int bindColumns(int handle, const Targets& targets);
// getColumn of every column into its target; without a current row the
// variables keep their values and kRcNoData comes back.
int getColumns(int handle, const Targets& targets);

}  // namespace kex::data
