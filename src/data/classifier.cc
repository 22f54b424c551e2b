#include "data/classifier.h"

#include <cstdio>

#include "base/error.h"
#include "base/latin1.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/data_access.h"
#include "runtime/ui.h"

namespace kex::data {

namespace {

struct ClassifierState {
  Repeat repeat = Repeat::kDone;
  long error_number = 0;
  std::string error_text;
  bool end_of_data = false;  // the error text is the end of data record's
  long lock_conflicts = 0;
};

ClassifierState& state() {
  static ClassifierState s;
  return s;
}

// A number as the suite's STR(n, width): right-aligned; a wider one whole.
std::string numberText(long n, std::size_t width) { return padLeft(std::to_string(n), width); }

// A message box; with no user interface at all the text goes to stderr so
// that it is never lost.
ui::Answer show(const ui::MessageBox& box) {
  try {
    return ui::current().message(box);
  } catch (const kex::Error&) {
    std::fprintf(stderr, "%s\n", latin1ToUtf8(box.text).c_str());
    return ui::Answer::kOk;
  }
}

std::string activeCaption() {
  try {
    return ui::current().activeCaption();
  } catch (const kex::Error&) {
    return "Korvane";
  }
}

}  // namespace

Repeat repeatFlag() { return state().repeat; }
void setRepeatFlag(Repeat flag) { state().repeat = flag; }
long errorNumber() { return state().error_number; }
const std::string& errorText() {
  const ClassifierState& s = state();
  return s.end_of_data ? Connection::endOfData().message : s.error_text;
}
long lockConflicts() { return state().lock_conflicts; }

std::string oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string errorMessage(long number, std::string_view text, std::string_view sql_state) {
  std::string head = "Error:" + numberText(number, 5);
  if (!sql_state.empty()) head += " (SQLSTATE " + std::string(sql_state) + ")";
  return head + ". The text for the message is: \"" + oneLine(text) + "\"";
}

void fatalStop(std::string_view text) {
  const std::string message = scrubSecrets(std::string(text) + " Aborting.");
  ui::MessageBox box;
  box.text = message;
  box.title = activeCaption();
  box.icon = ui::Icon::kExclamation;
  box.buttons = ui::Buttons::kOk;
  show(box);
  setRepeatFlag(Repeat::kFatal);
  endDataAccess();
  throw FatalStop(message);
}

int classify(int rc) { return classify(rc, defaultHandle(), true); }

int classify(int rc, int conn, bool lock_action) {
  ClassifierState& s = state();
  s.repeat = Repeat::kPending;
  s.error_number = 0;
  s.error_text.clear();
  s.end_of_data = false;

  Connection* c = connection(conn);
  if (conn < 0 || !c) fatalStop("Invalid connection handle. (" + numberText(conn, 10) + ")");

  if (rc == kRcOk) {
    s.repeat = Repeat::kDone;
    return kStatusOk;
  }
  // The end of every scan: every system maps its record to end of data,
  // which passes silently, so nothing of it is read or copied here.
  if (rc == kRcNoData && c->atEndOfData() && c->dbms()) {
    s.error_number = Connection::endOfData().native;
    s.end_of_data = true;
    s.repeat = Repeat::kDone;
    return kStatusEndOfData;
  }

  const Diagnostic error = c->firstError();
  const std::string message = oneLine(error.message);
  const std::string sql_state(trimRight(error.state));
  if (error.native == 0 && message.empty() && sql_state.empty()) {
    fatalStop("An error has ocurred. There is no information to display.(" + message + sql_state +
              numberText(error.native, 10) + numberText(rc, 10) + ")");
  }
  if (error.native == 0) {
    s.error_number = -10000;
    s.error_text = message + " SQLState:" + sql_state;
  } else {
    s.error_number = error.native;
    s.error_text = message;
  }

  const std::optional<Dbms> dbms = c->dbms();
  if (!dbms) {
    fatalStop("Could not get DBMS information.(" + message + sql_state +
              numberText(error.native, 10) + numberText(rc, 10) + ")");
  }
  // A transaction the server aborted without the driver getting it back
  // (25P02 on the next statement) is fatal with every other unknown state:
  // going on would commit only what followed.
  const int status = statusOfError(*dbms, error.native, sql_state, message);
  // Beside a native code that is the driver's own rather than the suite's
  // (every system but Informix), the SQLSTATE tells two errors apart; a
  // native code of 0 has it in the text already.
  const std::string shown_state =
      error.native != 0 && *dbms != Dbms::kInformix ? sql_state : std::string();
  if (status == kStatusFatal) {
    s.repeat = Repeat::kFatal;
    fatalStop(errorMessage(s.error_number, s.error_text, shown_state));
  }

  s.repeat = Repeat::kDone;
  switch (status) {
    case kStatusDuplicate:
    case kStatusEndOfData:
      break;
    case kStatusLocked:
      ++s.lock_conflicts;
      if (lock_action) s.repeat = Repeat::kRepeat;
      break;
    default: {
      std::string text = s.error_text;
      if (trimRight(text).empty()) text = c->firstError().message;
      ui::MessageBox box;
      box.text = scrubSecrets(errorMessage(s.error_number, text, shown_state));
      box.buttons = ui::Buttons::kOkCancel;
      show(box);
      break;
    }
  }
  return status;
}

}  // namespace kex::data
