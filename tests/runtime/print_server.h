// A private CUPS scheduler for printing tests: its own folder, a local
// socket, and queues whose backend appends every job to a file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/server_process.h"
#include "support/test_support.h"

namespace kex::test {

class PrintServer {
 public:
  PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  // False when cupsd or lpadmin is not installed, or the scheduler did not
  // come up (why() says which).
  bool running() const { return process_ && process_->started() && why_.empty(); }
  const std::string& why() const { return why_; }
  // The value for CUPS_SERVER / cupsSetServer.
  std::string socket() const { return (dir_.path() / "cups.sock").string(); }

  // Adds an enabled queue that takes jobs as they come (raw); returns the
  // file its jobs land in.
  std::filesystem::path addPrinter(const std::string& name, bool make_default = false);
  // Adds an enabled raw queue on the given device URI ("file:/path"):
  // a printer whose port is that path.
  void addPortPrinter(const std::string& name, const std::string& device_uri);
  // Stops a queue: it keeps its jobs and reports the printer not ready.
  void stopPrinter(const std::string& name);
  // The text a queue received, waiting until `bytes` bytes have arrived or
  // the scheduler gave up.
  std::string received(const std::filesystem::path& file, std::size_t bytes) const;

 private:
  bool admin(const std::string& arguments);
  TempDir dir_;
  std::unique_ptr<ServerProcess> process_;  // ends before its folder goes
  std::string why_;
};

}  // namespace kex::test
