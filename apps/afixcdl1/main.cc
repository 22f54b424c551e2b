// afixcdl1: the log-date repair program.
//
// With a display it shows the main window "Korvane" (maximised, the status
// line at its foot, the final message box); without one (no DISPLAY nor
// WAYLAND_DISPLAY), or with --console, it runs in the terminal. The run is
// the same in both; only the user-interface adapter differs. The options
// follow the GNU conventions (getopt_long: --name=value or --name value,
// unique abbreviations, -- ends the options); --help lists them.
//
// Exit status: 0 after the commit (or after a trial run, rolled back); 1
// when the user stopped the program or an error ended the run, nothing
// committed; 2 after a fatal database error, nothing committed; 64 for a
// wrong command line.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/latin1.h"
#include "data/connection_string.h"
#include "data/data_access.h"
#include "files/program_file.h"
#include "repair/afixcdl1.h"
#include "runtime/console_ui.h"
#include "runtime/error_handler.h"
#include "runtime/ui.h"

#ifdef KEX_WITH_QT
#include <QApplication>

#include "ui/qt/qt_ui.h"
#endif

namespace {

constexpr int kStopped = 1;      // by the user or an error; nothing committed
constexpr int kUsageError = 64;  // EX_USAGE of sysexits.h

constexpr const char* kUsage = "Usage: afixcdl1 [OPTION]...\n";

constexpr const char* kHelp =
    "Repairs the log dates of the purchase-document lines: each line without one,\n"
    "in a document of type FC, NC, ND or REMI emitted on or after 1 July 2025,\n"
    "gets the document's emission date. The repaired lines are listed in\n"
    "malos5.xls, and the changes are committed once, at the end of the run.\n"
    "\n"
    "      --console             run in the terminal even when there is a display\n"
    "      --dry-run             do the whole run and write the list, then roll\n"
    "                            everything back: the database stays as it was\n"
    "      --output=DIR          write malos5.xls into DIR (default: the working\n"
    "                            folder)\n"
    "      --data-source=TEXT    the ODBC data source name or connection string\n"
    "                            for this run, over the DefaultDataSource setting\n"
    "      --help                display this help and exit\n"
    "      --version             output version information and exit\n"
    "\n"
    "Settings are read from korvane.conf in the working folder (or the file named\n"
    "by KORVANE_CONF), each overridden by an environment variable KORVANE_<KEY>:\n"
    "  DefaultDataSource  ODBC data source name or connection string; empty or\n"
    "                     not set: korvane.db in the working folder (SQLite)\n"
    "  DefaultUser        the login's user\n"
    "  DefaultPassword    its password, taken only from there: never from the\n"
    "                     command line\n"
    "\n"
    "Without a display (DISPLAY, WAYLAND_DISPLAY) the program runs in the\n"
    "terminal. Esc between two lines asks whether to stop the scan; the lines\n"
    "repaired until then are still listed and committed.\n"
    "\n"
    "Exit status:\n"
    "  0   the run is done and committed, or the trial run is done\n"
    "  1   stopped by the user or by an error; nothing was kept\n"
    "  2   a fatal database error stopped the run; nothing was kept\n"
    "  64  a wrong command line\n";

struct Options {
  bool console = false;
  kex::repair::RunOptions run;
};

int usageError(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "afixcdl1: %s\n", why.c_str());
  std::fprintf(stderr, "%sTry 'afixcdl1 --help' for more information.\n", kUsage);
  return kUsageError;
}

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// The data source of the command line goes where the setting's environment
// override goes, so that it wins over both the file and the environment.
// A password on the command line would show to every user of the machine
// (ps, the shell's history): it is refused.
std::optional<std::string> takeDataSource(const std::string& text) {
  if (kex::data::carriesPassword(text)) {
    return "a password does not go on the command line: set DefaultPassword in korvane.conf "
           "(readable only by you) or in the environment as KORVANE_DEFAULTPASSWORD";
  }
  if (text.find_first_not_of(" \t") == std::string::npos) return "--data-source needs a text";
  ::setenv("KORVANE_DEFAULTDATASOURCE", text.c_str(), 1);
  return std::nullopt;
}

// The output folder must exist; the export takes it as a Latin-1 suite
// path, so its name must be Latin-1 and hold no "\", which the suite reads
// as a folder separator.
std::optional<std::string> takeOutputFolder(const std::string& dir, std::string& latin1) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return "'" + dir + "' is not a folder";
  latin1 = kex::utf8ToLatin1(dir);
  if (kex::latin1ToUtf8(latin1) != dir || dir.find('\\') != std::string::npos) {
    return "the folder name '" + dir + "' cannot be used (a character outside Latin-1, or \\)";
  }
  return std::nullopt;
}

// Reads the command line; returns an exit status when the program ends
// here (help, version, a wrong command line, an unusable option value).
std::optional<int> parseOptions(int argc, char** argv, Options& options) {
  enum { kConsole = 256, kDryRun, kOutput, kDataSource, kHelpOption, kVersion };
  static const option kLongOptions[] = {
      {"console", no_argument, nullptr, kConsole},
      {"dry-run", no_argument, nullptr, kDryRun},
      {"output", required_argument, nullptr, kOutput},
      {"data-source", required_argument, nullptr, kDataSource},
      {"help", no_argument, nullptr, kHelpOption},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  std::optional<std::string> output;
  std::optional<std::string> data_source;
  opterr = 1;  // getopt_long names the wrong option on stderr
  for (int c; (c = getopt_long(argc, argv, "", kLongOptions, nullptr)) != -1;) {
    switch (c) {
      case kConsole:
        options.console = true;
        break;
      case kDryRun:
        options.run.dry_run = true;
        break;
      case kOutput:
        output = optarg;
        break;
      case kDataSource:
        data_source = optarg;
        break;
      case kHelpOption:
        std::printf("%s%s", kUsage, kHelp);
        return 0;
      case kVersion:
        std::printf("afixcdl1 (Korvane) %s\n", kex::util::xGetVersion().c_str());
        return 0;
      default:
        return usageError("");
    }
  }
  if (optind < argc) return usageError("unexpected argument '" + std::string(argv[optind]) + "'");
  if (data_source) {
    if (auto why = takeDataSource(*data_source)) return usageError(*why);
  }
  if (output) {
    if (auto why = takeOutputFolder(*output, options.run.output_folder)) {
      std::fprintf(stderr, "afixcdl1: %s\n", why->c_str());
      return kStopped;
    }
  }
  return std::nullopt;
}

int runRepair(const kex::repair::RunOptions& options) {
  try {
    kex::repair::afixCdl1(options);
    return 0;
  } catch (const kex::FatalStop& stop) {
    return stop.exitStatus();
  } catch (const kex::ReportedError&) {
    return kStopped;
  } catch (const std::exception& e) {
    // Any other failure: reported instead of an abort; nothing committed.
    std::fprintf(stderr, "afixcdl1: %s\n",
                 kex::latin1ToUtf8(kex::data::scrubSecrets(e.what())).c_str());
    return kStopped;
  }
}

int runInConsole(const kex::repair::RunOptions& options) {
  kex::ui::install(std::make_unique<kex::ui::ConsoleUi>());
  const int status = runRepair(options);
  kex::ui::install(nullptr);  // gives the terminal its own mode back
  return status;
}

#ifdef KEX_WITH_QT
int runInWindow(char* program, const kex::repair::RunOptions& options) {
  // Qt sees no option of ours: they have all been read.
  int qt_argc = 1;
  char* qt_argv[] = {program, nullptr};
  QApplication app(qt_argc, qt_argv);
  auto qt = std::make_unique<kex::ui::QtUi>();
  kex::ui::QtUi& ui = *qt;
  kex::ui::install(std::move(qt));
  // Closing the main window ends the program: stopped by the user, the
  // run's changes not committed.
  ui.mainWindow().setCloseHandler([] {
    kex::data::endDataAccess();
    std::_Exit(kStopped);
  });
  ui.showMainWindow();
  const int status = runRepair(options);
  kex::ui::install(nullptr);
  return status;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const auto status = parseOptions(argc, argv, options)) return *status;
  const bool console = options.console || !hasDisplay();
#ifdef KEX_WITH_QT
  if (!console) return runInWindow(argv[0], options.run);
#else
  (void)console;  // built without the Qt adapters: the terminal only
#endif
  return runInConsole(options.run);
}
