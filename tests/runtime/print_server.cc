/*
 * Builds a throwaway print system inside a temporary folder: first the directories, the backend
 * script and two configuration files, then the cupsd process that reads them. A step of the
 * constructor that fails leaves its reason in why_, which makes running() false. Later calls reach
 * the scheduler as shell commands with its socket in CUPS_SERVER, and jobs come back as file
 * content that received() polls for.
 */
#include "print_server.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace kex::test {
namespace {

void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p) << text;
}

// Waits for a condition, a little at a time, up to about ten seconds: the
// scheduler works in its own process.
template <class F>
bool eventually(F condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // 500 rounds of 20 ms make the ten seconds; this last check counts a condition that came true
  // during the final sleep.
  return condition();
}

}  // namespace

PrintServer::PrintServer() {
  namespace fs = std::filesystem;
  // Returning here leaves process_ null, so running() is false and nothing has been written.
  if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/sbin/lpadmin")) {
    why_ = "cupsd or lpadmin is not installed (cups-daemon, cups-client)";
    return;
  }
  const fs::path root = dir_.path();
  for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log", "bin/backend", "out"}) {
    fs::create_directories(root / sub);
  }
  // The scheduler starts filters and backends as an unprivileged user when
  // it runs as root; that user writes the output.
  fs::permissions(root / "out", fs::perms::all | fs::perms::sticky_bit);
  // ServerBin points at our own bin folder, so cupsd looks there for its helper programs too; the
  // link leads it to the installed ones. The parent folder exists because create_directories made
  // it for bin/backend.
  fs::create_directory_symlink("/usr/lib/cups/daemon", root / "bin/daemon");
  const fs::path backend = root / "bin/backend/kexfile";
  // CUPS runs a backend without arguments to list devices, and with the job's file as the sixth
  // argument, or the job on standard input, to print. DEVICE_URI less its "kexfile:" prefix is the
  // output path.
  writeFile(backend,
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && { echo 'direct kexfile \"Unknown\" \"Test file\"'; exit 0; }\n"
            "out=${DEVICE_URI#kexfile:}\n"
            "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n");
  // Mode 0755: cupsd runs a backend as root when others may not execute it.
  fs::permissions(backend, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  const std::string r = root.string();
  writeFile(root / "etc/cups-files.conf",
            "ServerRoot " + r + "/etc\nRequestRoot " + r + "/spool\nTempDir " + r +
                "/tmp\nCacheDir " + r + "/cache\nStateDir " + r + "/state\nServerBin " + r +
                "/bin\nDataDir /usr/share/cups\nAccessLog " + r + "/log/access_log\nErrorLog " + r +
                "/log/error_log\nPageLog " + r +
                "/log/page_log\n"
                "FileDevice Yes\n");
  writeFile(root / "etc/cupsd.conf",
            "Listen " + socket() +
                "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");

  // The scheduler ends with the test, however the test ends.
  process_ = std::make_unique<ServerProcess>(
      std::vector<std::string>{"/usr/sbin/cupsd", "-f", "-c", r + "/etc/cupsd.conf", "-s",
                               r + "/etc/cups-files.conf"},
      root / "log/cupsd_output");
  if (!process_->started()) {
    why_ = "cupsd did not start";
    return;
  }
  // A started process is not yet listening; the socket file shows that commands can reach it.
  if (!eventually([&] { return fs::exists(socket()); })) why_ = "cupsd made no socket";
}

// The arguments go to the shell as they are, so a caller quotes whatever needs it, as
// addPortPrinter does with its URI.
bool PrintServer::admin(const std::string& arguments) {
  return runCommand("CUPS_SERVER='" + socket() + "' " + arguments + " 2>/dev/null") == 0;
}

std::filesystem::path PrintServer::addPrinter(const std::string& name, bool make_default) {
  const std::filesystem::path out = dir_.path() / "out" / (name + ".txt");
  // -E must follow -p: there it enables the queue and accepts jobs, while before it the option
  // asks for encryption.
  admin("/usr/sbin/lpadmin -p " + name + " -v kexfile:" + out.string() + " -m raw -E");
  if (make_default) admin("/usr/sbin/lpadmin -d " + name);
  return out;
}

void PrintServer::addPortPrinter(const std::string& name, const std::string& device_uri) {
  admin("/usr/sbin/lpadmin -p " + name + " -v '" + device_uri + "' -m raw -E");
}

void PrintServer::stopPrinter(const std::string& name) { admin("/usr/sbin/cupsdisable " + name); }

// On a timeout the text read so far is returned, so the caller has to compare it. More than
// `bytes` may come back, and 0 returns after the first read.
std::string PrintServer::received(const std::filesystem::path& file, std::size_t bytes) const {
  std::string text;
  eventually([&] {
    text = readFile(file);
    return text.size() >= bytes;
  });
  return text;
}

}  // namespace kex::test
