// A helper server that a test starts and owns (an SMTP server, a print
// scheduler, a web service): it ends when the object goes, and also when the
// test process ends however it ends (a failed ASSERT, an exception, a crash,
// a kill), so that a failing test never leaves it running.
//
// Two ways hold it to the test process. Its standard input is a pipe whose
// writing end only this process holds (close-on-exec, so no other child
// inherits it): a server of ours ends at the end of its input. And the kernel
// sends it SIGTERM when the thread that started it ends (PR_SET_PDEATHSIG),
// for a program that never reads its input; start it from the test's own
// thread, not from a helper thread that ends first.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kex::test {

class ServerProcess {
 public:
  // Starts argv[0] (a full path) with these arguments; its error output,
  // and its standard output unless `tells_port`, go to `log`. A server that
  // tells its port prints "PORT <n>" as its first line once it listens.
  ServerProcess(std::vector<std::string> argv, const std::filesystem::path& log,
                bool tells_port = false);
  // Closes its input, sends SIGTERM and waits for its end.
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The port of its first line, waiting at most `limit` for it; 0 when it
  // ended or said nothing of the kind within the limit (then it is ended).
  int port(std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Closes its input and waits for it to end by itself, as a server of ours
  // does once it has finished its records; after `limit` it is killed and
  // the answer is false.
  bool endInput(std::chrono::milliseconds limit = std::chrono::seconds(90));

 private:
  void kill(int signal);
  int readPortLine(std::chrono::milliseconds limit);

  pid_t pid_ = -1;
  int input_ = -1;   // the writing end of its standard input
  int output_ = -1;  // the reading end of its standard output, until its port is read
  int port_ = -1;    // -1 until read
};

}  // namespace kex::test
