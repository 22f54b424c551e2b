#include "office/printer_redirect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include "base/error.h"
#include "base/latin1.h"
#include "platform/file_messages.h"
#include "platform/temp_folder.h"
#include "runtime/cups_printer.h"
#include "runtime/error_handler.h"
#include "runtime/failure_report.h"
#include "runtime/registry.h"

namespace kex::util {
namespace {

namespace fs = std::filesystem;
using namespace kex::literals;

struct Target {
  enum class Kind { kQueue, kFile, kSpool };
  Kind kind = Kind::kQueue;
  std::string printer;  // the name asked for (Latin-1), for the reasons
  std::string queue;    // kQueue: the CUPS name (UTF-8); empty: the default
  std::string pending;  // kQueue: the bytes of the job to come
  fs::path file;        // kFile: the port; kSpool: the spool file
  fs::path port;        // kSpool: the device the spool file goes to
  int fd = -1;          // kFile, kSpool: the open file
};

// Output still held when the program ends goes out then, without the error
// handler (the screen may be gone): a raw job not yet spooled, a spool file
// not yet copied to its port (kept when the copy fails).
void finishAtExit(Target& t);

struct Output {
  Target target;
  ~Output() { finishAtExit(target); }
};

Target& target() {
  static Output output;
  return output.target;
}

[[noreturn]] void notReady(const std::string& why) {
  throw Error(ErrorKind::kPrinterNotReady, why);
}

// Runs one step of printing under the error handler. A failure's reason,
// naming the printer, goes on the status line and is kept for xLastError
// at every try; the handler then asks "Impresora no esta lista.
// Reintentar/Abortar?" as it always did.
void printerStep(const std::string& printer, const std::function<void()>& step) {
  withErrorHandler([&] {
    try {
      step();
    } catch (const Error& e) {
      if (e.kind() != ErrorKind::kPrinterNotReady) throw;
      const std::string why = e.what();
      const std::string reason = why.rfind("Impresora ", 0) == 0 || printer.empty()
                                     ? why
                                     : "Impresora " + printer + ": " + why;
      reportFailure(reason);
      throw Error(ErrorKind::kPrinterNotReady, reason);
    }
  });
}

std::string systemError(const fs::path& path) {
  return utf8ToLatin1(path.string()) + ": " + platform::msg::systemError(errno);
}

// The local path of a device URI, or none for a queue without one.
fs::path portOf(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  const std::string_view scheme = uri.substr(0, colon);
  std::string_view rest = uri.substr(colon + 1);
  if (scheme == "file") {
    if (rest.rfind("//", 0) == 0) rest.remove_prefix(2);  // file:///path
  } else if (scheme == "parallel" || scheme == "serial") {
    rest = rest.substr(0, rest.find('?'));  // serial:/dev/ttyS0?baud=9600
  } else {
    return {};
  }
  if (rest.empty() || rest.front() != '/') return {};
  return fs::path(std::string(rest));
}

bool isDevice(const fs::path& port) {
  if (port.string().rfind("/dev/", 0) == 0) return true;
  std::error_code ec;
  const fs::file_status status = fs::status(port, ec);
  return !ec && fs::exists(status) && !fs::is_regular_file(status);
}

void writeAll(int fd, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) notReady(systemError(path));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The spool file has a fixed name in a folder others may share: it is made
// without following a link and must be this user's ordinary file.
int openSpool(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) notReady(systemError(path));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    notReady(utf8ToLatin1(path.string()) + ": no es un archivo propio");
  }
  return fd;
}

void copyToPort(const fs::path& spool, const fs::path& port) {
  const std::string bytes = [&] {
    std::string text;
    const int in = ::open(spool.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) notReady(systemError(spool));
    char buf[8192];
    ssize_t n;
    while ((n = ::read(in, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(in);
    if (n < 0) notReady(systemError(spool));
    return text;
  }();
  // A port is there or it is not: it is never created.
  const int out = ::open(port.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) notReady(systemError(port));
  try {
    writeAll(out, bytes, port);
  } catch (...) {
    ::close(out);
    throw;
  }
  if (::close(out) != 0) notReady(systemError(port));
}

// Prints what the ended target holds.
void finish(Target& ended) {
  switch (ended.kind) {
    case Target::Kind::kQueue:
      if (ended.pending.empty()) return;
      printerStep(ended.printer, [&] {
        const Status printed = ui::cupsPrintRaw(ended.queue, "lpr", ended.pending);
        if (!printed.ok()) notReady(printed.reason());
      });
      return;
    case Target::Kind::kFile:
      if (ended.fd >= 0 && ::close(ended.fd) != 0) {
        ended.fd = -1;
        printerStep(ended.printer, [&] { notReady(systemError(ended.file)); });
      }
      return;
    case Target::Kind::kSpool:
      if (ended.fd >= 0) ::close(ended.fd);
      ended.fd = -1;
      printerStep(ended.printer, [&] {
        try {
          copyToPort(ended.file, ended.port);
        } catch (const Error& e) {
          // The printout is not lost: the user is told where it stays.
          notReady(std::string(e.what()) + std::string("; la impresión queda en "_l1) +
                   utf8ToLatin1(ended.file.string()));
        }
      });
      std::error_code ec;
      fs::remove(ended.file, ec);
      return;
  }
}

void finishAtExit(Target& t) {
  try {
    switch (t.kind) {
      case Target::Kind::kQueue:
        if (!t.pending.empty())
          (void)ui::cupsPrintRaw(t.queue, "lpr", t.pending);  // no one to tell
        return;
      case Target::Kind::kFile:
        if (t.fd >= 0) ::close(t.fd);
        return;
      case Target::Kind::kSpool:
        if (t.fd >= 0) ::close(t.fd);
        copyToPort(t.file, t.port);
        std::error_code ec;
        fs::remove(t.file, ec);
        return;
    }
  } catch (const Error&) {
    // The spool file stays for the user; there is no one left to tell.
  }
}

Target targetFor(const std::string& latin1_name) {
  Target t;
  for (const ui::CupsDestination& d : ui::cupsDestinations()) {
    if (upper(utf8ToLatin1(d.name)) != upper(latin1_name)) continue;
    const fs::path port = portOf(d.device_uri);
    t.printer = utf8ToLatin1(d.name);
    if (port.empty()) {
      t.queue = d.name;
    } else if (isDevice(port)) {
      t.kind = Target::Kind::kSpool;
      t.port = port;
      t.file = platform::tempFolder() / ("my" + port.filename().string() + ".txt");
      printerStep(t.printer, [&] { t.fd = openSpool(t.file); });
    } else {
      t.kind = Target::Kind::kFile;
      t.file = port;
      printerStep(t.printer, [&] {
        t.fd = ::open(port.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (t.fd < 0) notReady(systemError(port));
      });
    }
    break;
  }
  return t;
}

}  // namespace

void xPrint(std::string_view printer_name) {
  // The output goes back to the default printer first, so that a failure
  // while the old target is printed leaves no half-ended redirection.
  Target ended = std::exchange(target(), Target{});
  finish(ended);
  const std::string name(trim(printer_name));
  if (!name.empty()) target() = targetFor(name);
}

void lpr(std::string_view text) {
  Target& t = target();
  if (t.kind == Target::Kind::kQueue) {
    t.pending.append(text);
    return;
  }
  printerStep(t.printer, [&] { writeAll(t.fd, text, t.file); });
}

std::string printerOutputFile() {
  const Target& t = target();
  return t.kind == Target::Kind::kQueue ? std::string() : utf8ToLatin1(t.file.string());
}

}  // namespace kex::util

namespace kex {

KEX_PROCEDURE(xPrint, "[printer C]",
              "Sends printer output to the printer's port; empty ends it and prints the spool.") {
  util::xPrint(args[0].isText() ? args[0].text() : std::string());
  return Value();
}

KEX_PROCEDURE(lpr, "text C", "Writes the text unchanged, as raw bytes, to the printer output.") {
  util::lpr(args[0].isText() ? args[0].text() : std::string());
  return Value();
}

}  // namespace kex
