// The result classifier and the lock-retry loop.
//
// Every return code of a data-access call goes through classify(): it reads
// the connection's first error, maps it to a status (0 success, 1 duplicate
// key, 101 end of data, 103 lock conflict, 105 object not found, 500
// missing referenced key, 999 any other error) and acts on it: 1 and 101
// pass silently, 103 asks for a repeat, 105 and 500 show a message box
// (OK and Cancel) and the run goes on, 999 is a fatal stop: the message with
// " Aborting." in the final message box, the data-access layer ended without
// a commit, and kex::FatalStop thrown to the program's top.
#pragma once

#include <string>
#include <string_view>

namespace kex::data {

// The repeat flag the classifier leaves.
enum class Repeat { kDone = 0, kRepeat = 1, kFatal = 2, kPending = 3 };

// Classifies a return code of a call on connection `connection` (the
// default data store when none is given); `lock_action` off leaves a lock
// conflict as a plain status 103.
int classify(int rc, int connection, bool lock_action = true);
int classify(int rc);

Repeat repeatFlag();
void setRepeatFlag(Repeat flag);
// The error number and text of the last classified error (0 and "" after a
// success).
long errorNumber();
const std::string& errorText();

// How many lock conflicts the classifier has seen in this process (each one
// a repeated call).
long lockConflicts();

// "Error:" + the number right-aligned in 5 + ". The text for the message
// is: " + the text in double quotes on one line (line breaks and tabs
// inside it one blank each, none at its ends). A driver's SQLSTATE, when
// given, stands beside the number: "Error:    1 (SQLSTATE 23505). ...".
std::string errorMessage(long number, std::string_view text, std::string_view sql_state = {});
// A driver's text on one line, as errorMessage shows it.
std::string oneLine(std::string_view text);

// The fatal database stop: shows text + " Aborting.", ends the data-access
// layer without a commit, marks the program not connected and throws
// kex::FatalStop.
[[noreturn]] void fatalStop(std::string_view text);

// Repeats `call` (returning a layer return code) while the classifier asks
// for it: a lock conflict is retried at once, without a limit and without a
// message. Returns the status of the last attempt; a fatal error throws.
template <class Call>
int lockRetry(int connection, Call&& call) {
  setRepeatFlag(Repeat::kRepeat);
  int status = 0;
  while (repeatFlag() != Repeat::kDone) status = classify(call(), connection, true);
  return status;
}

}  // namespace kex::data
