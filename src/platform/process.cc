#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/clock.h"
#include "platform/file_messages.h"

extern char** environ;

namespace kex::platform {
namespace {

namespace fs = std::filesystem;

// How often a program with a timeout is looked at.
constexpr std::chrono::milliseconds kPollInterval{20};

std::string errorText(int err) { return msg::systemError(err); }

bool isExecutableFile(const fs::path& path) {
  std::error_code ec;
  return ::access(path.c_str(), X_OK) == 0 && !fs::is_directory(path, ec);
}

// The path execvp searches when PATH is not set.
std::string systemDefaultPath() {
  std::string path(::confstr(_CS_PATH, nullptr, 0), '\0');
  if (path.empty()) return "/bin:/usr/bin";
  ::confstr(_CS_PATH, path.data(), path.size());
  path.pop_back();  // the terminating NUL
  return path;
}

// posix_spawn's arguments, attributes and file actions, made before any
// fork and released with the object.
class SpawnSetup {
 public:
  SpawnSetup(const ProgramStart& start, bool own_group) {
    for (const std::string& a : start.args) argv_.push_back(const_cast<char*>(a.c_str()));
    argv_.push_back(nullptr);
    environment(start.environment);
    posix_spawn_file_actions_init(&files_);
    posix_spawnattr_init(&attr_);
    if (start.streams == Streams::kNull) {
      posix_spawn_file_actions_addopen(&files_, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&files_, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&files_, 2, "/dev/null", O_WRONLY, 0);
    }
    if (own_group) {
      posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attr_, 0);
    }
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&files_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Starts `program` with the arguments (the first as the caller wrote
  // it); the system's error number, 0 when it started.
  int spawn(pid_t* pid, const fs::path& program) const {
    return posix_spawn(pid, program.c_str(), &files_, &attr_, argv_.data(),
                       envp_.empty() ? environ : const_cast<char**>(envp_.data()));
  }

 private:
  // Ours, with each entry of `changes` in place of the one of its name.
  void environment(const std::vector<std::string>& changes) {
    if (changes.empty()) return;
    auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=') + 1); };
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view name = nameOf(*e);
      const bool replaced = std::any_of(changes.begin(), changes.end(),
                                        [&](const std::string& c) { return nameOf(c) == name; });
      if (!replaced) envp_.push_back(*e);
    }
    for (const std::string& c : changes) envp_.push_back(c.c_str());
    envp_.push_back(nullptr);
  }

  std::vector<char*> argv_;
  std::vector<const char*> envp_;
  posix_spawn_file_actions_t files_;
  posix_spawnattr_t attr_;
};

ProgramResult endedAs(int status) {
  if (WIFEXITED(status)) return ProgramResult::exited(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return ProgramResult::signaled(WTERMSIG(status));
  return ProgramResult::lost("unexpected wait status " + std::to_string(status));
}

ProgramResult waitToEnd(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return ProgramResult::lost(errorText(errno));
  }
  return endedAs(status);
}

// How the program ended, or none when it is still running at `deadline`.
std::optional<ProgramResult> waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return endedAs(status);
    if (done < 0 && errno != EINTR) return ProgramResult::lost(errorText(errno));
    const auto left = deadline - steadyNow();
    if (left <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kPollInterval));
  }
}

// SIGTERM first, so that the program can tidy up; SIGKILL for what is
// still there after the grace period.
ProgramResult waitOrEnd(pid_t pid, const ProgramStart& start) {
  if (auto ended = waitUntil(pid, steadyNow() + *start.timeout)) return *ended;
  const pid_t target = start.own_group ? -pid : pid;
  ::kill(target, SIGTERM);
  if (!waitUntil(pid, steadyNow() + start.grace)) {
    ::kill(target, SIGKILL);
    (void)waitToEnd(pid);
  }
  return ProgramResult::timedOut();
}

ProgramResult runAndWait(const fs::path& program, const ProgramStart& start) {
  const SpawnSetup setup(start, start.own_group);
  pid_t pid = 0;
  if (const int err = setup.spawn(&pid, program)) {
    return ProgramResult::notStarted(errorText(err));
  }
  ProgramResult result = start.timeout ? waitOrEnd(pid, start) : waitToEnd(pid);
  // What the program left running in its group ends with it (the group
  // outlives its leader while any member is left).
  if (start.own_group) ::kill(-pid, SIGKILL);
  return result;
}

// A child of ours starts the program in a session of its own and ends at
// once, telling the start's error number as its exit status; the program is
// then nobody's child to wait for and leaves no zombie.
ProgramResult startDetached(const fs::path& program, const ProgramStart& start) {
  const SpawnSetup setup(start, false);
  const pid_t child = ::fork();
  if (child < 0) return ProgramResult::notStarted(errorText(errno));
  if (child == 0) {
    ::setsid();
    pid_t pid = 0;
    ::_exit(setup.spawn(&pid, program));
  }
  const ProgramResult middle = waitToEnd(child);
  if (middle.exitedWith(0)) return ProgramResult::started();
  if (middle.outcome == ProgramResult::Outcome::kExited) {
    return ProgramResult::notStarted(errorText(middle.code));
  }
  return ProgramResult::notStarted(middle.outcome == ProgramResult::Outcome::kSignaled
                                       ? std::string(strsignal(middle.code))
                                       : middle.reason);
}

class SystemRunner final : public ProgramRunner {
 public:
  ProgramResult run(const ProgramStart& start) override {
    if (start.args.empty()) return ProgramResult::notStarted(errorText(EINVAL));
    // A path is left to the system, so that its own reason (missing, not
    // executable) comes back; a bare name not on PATH is missing.
    const std::string& name = start.args[0];
    const auto program = name.find('/') != std::string::npos ? fs::path(name) : findProgram(name);
    if (!program) return ProgramResult::notStarted(errorText(ENOENT));
    return start.wait ? runAndWait(*program, start) : startDetached(*program, start);
  }
};

SystemRunner systemRunner;
ProgramRunner* installed = &systemRunner;

}  // namespace

ProgramRunner& programRunner() { return *installed; }

ProgramRunner* setProgramRunner(ProgramRunner* runner) {
  ProgramRunner* previous = installed;
  installed = runner ? runner : &systemRunner;
  return previous;
}

std::optional<fs::path> findProgram(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    if (isExecutableFile(fs::path(name))) return fs::path(name);
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : systemDefaultPath();
  std::string_view rest = folders;
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
    if (isExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace kex::platform
