// Starting programs, behind one seam: the rest of the library starts a
// program here, never with fork or exec of its own, so that a test can see
// what would be started (and refuse it) by installing a runner of its own.
//
//   ProgramStart start({"sort", "-o", out, in});
//   start.streams = kex::platform::Streams::kNull;
//   const ProgramResult r = kex::platform::runProgram(start);
//   if (r.exitedWith(0)) ...
//
// A program is run directly, never through a shell: its arguments reach it
// as they are. The first one names the program, found on PATH unless it
// holds a "/".
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kex::platform {

// Where the program's standard input, output and error go.
enum class Streams {
  kInherited,  // ours: the program shares the terminal
  kNull,       // all three on /dev/null
};

// What to start, and how.
struct ProgramStart {
  ProgramStart() = default;
  explicit ProgramStart(std::vector<std::string> program_and_args)
      : args(std::move(program_and_args)) {}

  // The program, then its arguments (byte strings as the system takes them).
  std::vector<std::string> args;
  // Waits until the program ends. A program not waited for starts in a
  // session of its own (so our terminal's signals do not reach it) and is
  // nobody's child to reap: it leaves no zombie behind.
  bool wait = true;
  // A waited-for program in a process group of its own; whatever it leaves
  // running in that group is ended with it, and a timeout ends the group.
  // Such a group is not the terminal's foreground: a read from the terminal
  // stops it, so give it Streams::kNull.
  bool own_group = false;
  Streams streams = Streams::kInherited;
  // "NAME=value" entries the program's environment has in place of (or
  // beside) ours: ours stays as it is.
  std::vector<std::string> environment;
  // For a waited-for program: when it has not ended in this time it is sent
  // SIGTERM (its group, with own_group), then SIGKILL after `grace`, and
  // reaped.
  std::optional<std::chrono::milliseconds> timeout;
  std::chrono::milliseconds grace{2000};
};

// How a start went.
struct [[nodiscard]] ProgramResult {
  enum class Outcome {
    kNotStarted,  // `reason` says why (the system's error text)
    kStarted,     // running, not waited for
    kExited,      // ended with exit status `code`
    kSignaled,    // ended by signal `code`
    kTimedOut,    // ended by us at the timeout
    kLost,        // started, but waiting for it failed (`reason` says why)
  };
  Outcome outcome = Outcome::kNotStarted;
  int code = 0;
  std::string reason;

  static ProgramResult notStarted(std::string reason) {
    return {Outcome::kNotStarted, 0, std::move(reason)};
  }
  static ProgramResult started() { return {Outcome::kStarted, 0, {}}; }
  static ProgramResult exited(int status) { return {Outcome::kExited, status, {}}; }
  static ProgramResult signaled(int signal) { return {Outcome::kSignaled, signal, {}}; }
  static ProgramResult timedOut() { return {Outcome::kTimedOut, 0, {}}; }
  static ProgramResult lost(std::string reason) { return {Outcome::kLost, 0, std::move(reason)}; }

  bool wasStarted() const { return outcome != Outcome::kNotStarted; }
  bool exitedWith(int status) const { return outcome == Outcome::kExited && code == status; }
};

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  virtual ProgramResult run(const ProgramStart& start) = 0;
};

// The process's runner: the one that starts processes, unless a test
// installed another.
ProgramRunner& programRunner();
// Installs `runner` (nullptr: the real one again) and returns the one it
// replaces, so that a test can put it back.
ProgramRunner* setProgramRunner(ProgramRunner* runner);

inline ProgramResult runProgram(const ProgramStart& start) { return programRunner().run(start); }

// The program to start for `name`: the name as given when it holds a "/"
// and names an executable file, else the first executable file of that name
// in a folder of PATH, as the runner searches it (an empty entry is the
// working folder; without PATH, the system's default path). None when there
// is no such file.
[[nodiscard]] std::optional<std::filesystem::path> findProgram(std::string_view name);

}  // namespace kex::platform
