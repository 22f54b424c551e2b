// The program runner against real programs.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/clock_started_by.h"
#include "support/test_support.h"

namespace kex::platform {
namespace {

namespace fs = std::filesystem;
using Outcome = ProgramResult::Outcome;

ProgramStart shell(const std::string& script) { return ProgramStart({"sh", "-c", script}); }

TEST(ProgramRunner, TellsHowAWaitedForProgramEnded) {
  struct Case {
    ProgramStart start;
    Outcome outcome;
    int code;
  } cases[] = {
      {ProgramStart({"/bin/true"}), Outcome::kExited, 0},
      {ProgramStart({"false"}), Outcome::kExited, 1},  // found on PATH
      {shell("exit 7"), Outcome::kExited, 7},
      {shell("kill -KILL $$"), Outcome::kSignaled, SIGKILL},
      // Its arguments reach it as they are: no shell reads them.
      {ProgramStart({"test", "a;b $HOME", "=", "a;b $HOME"}), Outcome::kExited, 0},
  };
  for (const Case& c : cases) {
    const ProgramResult r = runProgram(c.start);
    EXPECT_EQ(r.outcome, c.outcome) << c.start.args.back();
    EXPECT_EQ(r.code, c.code) << c.start.args.back();
  }
}

// The program's environment: ours, with the entries given in place of
// ours of their name; ours stays as it was.
TEST(ProgramRunner, TheEnvironmentGivenReplacesOursForTheProgramOnly) {
  const char* home = std::getenv("HOME");
  const std::string expected_home = home ? home : "";
  ProgramStart start({"/bin/sh", "-c",
                      "test \"$TMPDIR\" = /tmp/kex-job/tmp && test \"$KEX_NUEVA\" = 1 && "
                      "test \"$HOME\" = '" +
                          expected_home + "'"});
  start.environment = {"TMPDIR=/tmp/kex-job/tmp", "KEX_NUEVA=1"};
  const ProgramResult r = runProgram(start);
  EXPECT_EQ(r.outcome, Outcome::kExited);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(std::getenv("KEX_NUEVA"), nullptr);
}

TEST(ProgramRunner, AProgramThatCannotStartSaysWhy) {
  test::TempDir dir;
  std::ofstream(dir / "plain.txt") << "not a program\n";
  const std::string plain = (dir / "plain.txt").string();
  const std::pair<std::string, std::string> cases[] = {
      {"no-such-program-kex", "no existe el archivo o la carpeta"},
      {(dir / "none").string(), "no existe el archivo o la carpeta"},
      {plain, "acceso denegado"},
      {dir.path().string(), "acceso denegado"},
  };
  for (const auto& [name, reason] : cases) {
    const ProgramResult r = runProgram(ProgramStart({name}));
    EXPECT_EQ(r.outcome, Outcome::kNotStarted) << name;
    EXPECT_EQ(r.reason, reason) << name;
  }
  EXPECT_EQ(runProgram(ProgramStart()).outcome, Outcome::kNotStarted);
  EXPECT_FALSE(findProgram(plain));
  EXPECT_EQ(findProgram("sh")->filename(), "sh");
}

TEST(ProgramRunner, AGroupOfItsOwnAndStreamsOnDevNull) {
  // Field 5 of /proc/PID/stat is the process group.
  ProgramStart grouped = shell("test \"$(cut -d' ' -f5 /proc/$$/stat)\" = $$");
  EXPECT_FALSE(runProgram(grouped).exitedWith(0));
  grouped.own_group = true;
  EXPECT_TRUE(runProgram(grouped).exitedWith(0));

  ProgramStart quiet =
      shell("for fd in 0 1 2; do test \"$(readlink /proc/$$/fd/$fd)\" = /dev/null || exit 1; done");
  quiet.streams = Streams::kNull;
  EXPECT_TRUE(runProgram(quiet).exitedWith(0));
}

// A program not waited for runs in a session of its own and leaves no child
// of ours behind to reap.
TEST(ProgramRunner, AProgramNotWaitedForIsNobodysChild) {
  test::TempDir dir;
  const fs::path out = dir / "session";
  ProgramStart start = shell("cut -d' ' -f6 /proc/$$/stat > '" + out.string() + ".part' && mv '" +
                             out.string() + ".part' '" + out.string() + "'");
  start.wait = false;
  start.streams = Streams::kNull;
  EXPECT_EQ(runProgram(start).outcome, Outcome::kStarted);
  const pid_t reaped = ::waitpid(-1, nullptr, WNOHANG);
  const int err = errno;
  EXPECT_EQ(reaped, -1);
  EXPECT_EQ(err, ECHILD);
  for (int i = 0; i < 500 && !fs::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(out);
  pid_t session = 0;
  ASSERT_TRUE(in >> session);
  EXPECT_NE(session, ::getsid(0));
}

// At the timeout the group is sent SIGTERM, then SIGKILL: a child that
// ignores SIGTERM is ended all the same, whether its parent went at the
// SIGTERM or ignored it too.
TEST(ProgramRunner, ATimeoutEndsTheWholeGroup) {
  // The child ignores SIGTERM before it names itself (and its parent) in
  // the file that starts the clock.
  const std::string ignoring =
      R"(sh -c 'trap "" TERM && echo $PPID $$ > "$0.part" && mv "$0.part" "$0" && exec sleep 300' "$0")";
  const std::string scripts[] = {ignoring + " & wait", "trap '' TERM; " + ignoring + " & wait"};
  for (const std::string& script : scripts) {
    test::TempDir dir;
    const fs::path pids = dir / "pids";
    const test::ClockStartedBy clock(pids);
    ProgramStart start({"sh", "-c", script, pids.string()});
    start.own_group = true;
    start.timeout = std::chrono::seconds(5);
    const ProgramResult r = runProgram(start);
    EXPECT_EQ(r.outcome, Outcome::kTimedOut) << script;
    std::ifstream in(pids);
    pid_t parent = 0, child = 0;
    ASSERT_TRUE(in >> parent >> child) << script;
    EXPECT_NE(::kill(parent, 0), 0) << script;  // reaped
    EXPECT_TRUE(test::processEnded(child)) << script;
  }
}

}  // namespace
}  // namespace kex::platform
