/*
 * Runs a server as a child process, with a pipe on its standard input and, if it tells its port,
 * another on its standard output. The constructor forks; port() reads the first line and gives up
 * output_; endInput() lets the child finish, reaps it and clears pid_. The destructor ends a child
 * that still has a pid_. A pid_ or descriptor of -1 means there is nothing left to end or close.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kex::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Stops at 0, because poll() takes a negative timeout as "wait for ever".
int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits up to `limit` for the child to end and reaps it; false when it is
// still running.
bool reaped(pid_t pid, milliseconds limit) {
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (handle >= 0) {
    pollfd p{handle, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(limit.count()));
    ::close(handle);
  }
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ServerProcess::ServerProcess(std::vector<std::string> argv, const std::filesystem::path& log,
                             bool tells_port) {
  // The pointers lead into this object's own copy of argv and are built before the fork, since
  // allocating memory is not async-signal-safe.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const std::string log_name = log.string();
  int in[2], out[2] = {-1, -1};
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (tells_port && ::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec: the test process
    // may have other threads.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent is already gone, its death signal would never come.
    if (::getppid() != parent) ::_exit(1);  // the test ended before the prctl
    const int log_fd = ::open(log_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(in[0], 0);
    ::dup2(tells_port ? out[1] : log_fd, 1);
    ::dup2(log_fd, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  input_ = in[1];
  // The parent drops its copy of the writing end, or reading would never see the end of the
  // output.
  if (tells_port) {
    ::close(out[1]);
    output_ = out[0];
  }
  if (pid_ < 0) {
    closeFd(input_);
    closeFd(output_);
  }
}

ServerProcess::~ServerProcess() {
  closeFd(input_);
  closeFd(output_);
  if (pid_ <= 0) return;
  kill(SIGTERM);
  if (!reaped(pid_, std::chrono::seconds(10))) {
    kill(SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

int ServerProcess::port(milliseconds limit) {
  if (port_ < 0) {
    port_ = readPortLine(limit);
    closeFd(output_);
    if (port_ == 0 && pid_ > 0) kill(SIGKILL);
  }
  return port_;
}

int ServerProcess::readPortLine(milliseconds limit) {
  if (output_ < 0) return 0;
  // One deadline for the whole line, so slow single bytes do not prolong the wait.
  const Clock::time_point deadline = Clock::now() + limit;
  std::string line;
  for (;;) {
    pollfd p{output_, POLLIN, 0};
    if (::poll(&p, 1, millisecondsLeft(deadline)) <= 0) return 0;  // nothing in time
    char c;
    if (::read(output_, &c, 1) != 1) return 0;  // it ended
    if (c == '\n') break;
    line += c;
  }
  if (line.rfind("PORT ", 0) != 0) return 0;
  // "PORT 8025" gives 8025; a rest that does not start with a number gives 0, the value for
  // failure.
  return std::atoi(line.c_str() + 5);
}

bool ServerProcess::endInput(milliseconds limit) {
  closeFd(input_);
  if (pid_ <= 0) return true;
  const bool ended = reaped(pid_, limit);
  if (!ended) {
    kill(SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  return ended;
}

void ServerProcess::kill(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

}  // namespace kex::test
