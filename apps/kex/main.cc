// kex: the library's procedures from the command line.
//
//   kex [--console] call NAME ARG...   runs one procedure and prints its result
//   kex [--console] run [FILE | -]     runs a script (standard input without FILE or with -)
//   kex list               prints the registered procedures, one line of help each
//   kex help NAME          prints a procedure's arguments, result and line of help
//   kex --help, --version
//
// With a display (DISPLAY, WAYLAND_DISPLAY) the calls run under the Qt
// interface, as afixcdl1 does, so that a tree, a chart or an icon list a
// script builds is seen; --console, or no display, keeps the terminal.
//
// Arguments, script lines and printed values are UTF-8 outside and Latin-1
// inside. kex exits with 0 when every call succeeded, 1 when one failed
// (a call whose arguments do not fit the procedure's signature among them),
// 2 when a call ends the program (a fatal stop), 64 for a wrong command
// line.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "files/program_file.h"
#include "kex/script_interpreter.h"
#include "runtime/console_ui.h"
#include "runtime/environment.h"
#include "runtime/error_handler.h"
#include "runtime/program_settings.h"
#include "runtime/registry.h"

#ifdef KEX_WITH_QT
#include <QApplication>

#include "ui/qt/qt_ui.h"
#include "ui/qt/ui_procedures.h"
#endif

namespace {

// EX_USAGE of sysexits.h: apart from 1 (a failed call) and 2 (a fatal stop).
constexpr int kUsageError = 64;

constexpr const char* kUsage =
    "Usage: kex [--console] call NAME [ARG...]\n"
    "  or:  kex [--console] run [FILE | -]\n"
    "  or:  kex list\n"
    "  or:  kex help [NAME]\n";

constexpr const char* kHelp =
    "Calls the procedures of the KEX library by name: one call with its result\n"
    "printed, or a script of calls, one to a line.\n"
    "\n"
    "  call NAME [ARG...]  runs one procedure and prints its result, then each\n"
    "                      @name argument as name = value\n"
    "  run [FILE | -]      runs a script (standard input without FILE or with -)\n"
    "  list                lists the procedures, each with its line of help\n"
    "  help NAME           shows a procedure's arguments, result and line of help\n"
    "      --console       call in the terminal even when there is a display\n"
    "      --help          display this help and exit\n"
    "      --version       output version information and exit\n"
    "\n"
    "Arguments: \"text\" (\"\" inside is one quote), $\"text\" (\\r \\n \\t \\\\ \\\"\n"
    "inside are CR, LF, TAB, a backslash and a quote, as in the shell's $'...'),\n"
    "numbers, {2025-07-01}, {} (the empty date), {2025-07-01T14:05:09}, .T., .F.,\n"
    ".NULL., _ for an argument left out, @name for a variable passed by\n"
    "reference. Script lines: NAME ARG..., v = NAME ARG..., ? NAME ARG... or ? v\n"
    "to print, # for a comment. A call whose arguments do not fit the procedure\n"
    "fails with its usage line.\n"
    "\n"
    "With a display (DISPLAY or WAYLAND_DISPLAY set) the calls run in windows, so\n"
    "that trees, charts and icon lists are seen; without one, or with --console,\n"
    "they run in the terminal, and a procedure that needs a window fails.\n"
    "\n"
    "Settings come from korvane.conf in the working folder (or the file named by\n"
    "KORVANE_CONF), each overridden by an environment variable KORVANE_<KEY>;\n"
    "a file that holds a password must be readable only by its owner.\n"
    "\n"
    "Exit status:\n"
    "  0   every call succeeded\n"
    "  1   a call or a script line failed\n"
    "  2   a call ended the program (a fatal database error)\n"
    "  64  a wrong command line\n";

int usage(const std::string& why = {}) {
  if (!why.empty()) std::cerr << "kex: " << why << '\n';
  std::cerr << kUsage << "Try 'kex --help' for more information.\n";
  return kUsageError;
}

int help() {
  std::cout << kUsage << kHelp;
  return 0;
}

int version() {
  std::cout << "kex (KEX) " << kex::util::xGetVersion() << '\n';
  return 0;
}

// Where the console takes keys and answers from. A script read from
// standard input leaves that to the terminal, when there is one apart from
// the script; a script typed at the terminal gets no keys (the default
// button answers), so that raw mode never touches the lines being typed.
int keysFd(bool script_on_stdin) {
  if (!script_on_stdin) return STDIN_FILENO;
  if (::isatty(STDIN_FILENO) == 0) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty >= 0) return tty;
  }
  return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

bool scriptOnStdin(int argc, char** argv) {
  return std::string(argv[1]) == "run" && (argc < 3 || std::string(argv[2]) == "-");
}

// Every procedure with its line of help, the lines aligned.
int list() {
  const kex::Registry& registry = kex::Registry::global();
  const std::vector<std::string> names = registry.names();
  std::size_t width = 0;
  for (const std::string& name : names) width = std::max(width, name.size());
  for (const std::string& name : names) {
    const std::string_view summary = registry.doc(name).summary;
    std::string line = name;
    if (!summary.empty()) line += std::string(width + 2 - name.size(), ' ') + std::string(summary);
    std::cout << kex::latin1ToUtf8(line) << '\n';
  }
  return 0;
}

// One argument of `kex help NAME`: its kinds and how it is passed.
std::string describe(const kex::Parameter& p) {
  std::string kinds;
  if (p.kinds == "X") {
    kinds = "any value";
  } else {
    for (std::size_t i = 0; i < p.kinds.size(); ++i) {
      if (i > 0) kinds += " or ";
      kinds += kex::kindName(p.kinds[i]);
    }
    kinds += " (" + p.kinds + ")";
  }
  if (p.by_reference) kinds += ", by reference: the procedure writes it back";
  if (p.optional) kinds += ", optional";
  if (p.repeated) kinds += p.optional ? ", any number of them" : ", one or more";
  return kinds;
}

int helpOn(const std::string& name) {
  const kex::Registry& registry = kex::Registry::global();
  if (!registry.find(name)) {
    std::cerr << "kex: unknown procedure: " << kex::latin1ToUtf8(name) << '\n';
    return 1;
  }
  std::cout << "Usage: " << kex::latin1ToUtf8(registry.usage(name)) << '\n';
  const kex::ProcedureDoc doc = registry.doc(name);
  if (!doc.summary.empty()) std::cout << kex::latin1ToUtf8(std::string(doc.summary)) << '\n';
  const kex::Signature* signature = registry.signature(name);
  if (!signature) {
    std::string why = "no line of help registered";
    if (!doc.summary.empty()) kex::Signature::parse(doc.signature, &why);
    std::cerr << "kex: " << kex::latin1ToUtf8(name) << ": undocumented (" << kex::latin1ToUtf8(why)
              << ")\n";
    return 1;
  }
  std::size_t width = std::string_view("result").size();
  for (const kex::Parameter& p : signature->parameters) width = std::max(width, p.name.size());
  std::cout << '\n';
  if (signature->parameters.empty()) std::cout << "  (no arguments)\n";
  for (const kex::Parameter& p : signature->parameters) {
    std::cout << "  " << p.name << std::string(width + 2 - p.name.size(), ' ') << describe(p)
              << '\n';
  }
  std::cout << "  result" << std::string(width + 2 - 6, ' ')
            << (signature->result.empty() ? std::string("none")
                                          : describe(kex::Parameter{"", signature->result}))
            << '\n';
  return 0;
}

int call(kex::script::Interpreter& interpreter, int argc, char** argv) {
  if (argc < 3) return usage("call needs a procedure name");
  std::vector<std::string> words;
  for (int i = 3; i < argc; ++i) words.push_back(kex::utf8ToLatin1(argv[i]));
  try {
    interpreter.call(kex::utf8ToLatin1(argv[2]), words);
  } catch (const kex::FatalStop&) {
    throw;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "kex: " << kex::latin1ToUtf8(e.what()) << '\n';
    return 1;
  }
  return 0;
}

int run(kex::script::Interpreter& interpreter, int argc, char** argv) {
  if (argc > 3) return usage("run takes one script");
  const std::string file = argc == 3 ? argv[2] : "-";
  if (file == "-") return interpreter.runScript(std::cin, "<stdin>", std::cerr) == 0 ? 0 : 1;
  // A folder opens like a file and reads as empty: it would run no line
  // and report success.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    std::cerr << "kex: cannot open " << file << ": it is a folder\n";
    return 1;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "kex: cannot open " << file << '\n';
    return 1;
  }
  return interpreter.runScript(in, file, std::cerr) == 0 ? 0 : 1;
}

// The settings as afixcdl1 loads them, before the first call: their
// warnings shown (a file holding a password that others can read), and the
// process kept out of core dumps when they hold a secret. A settings file
// that is refused is shown as an error, and no call runs.
bool loadSettings() {
  try {
    kex::withErrorHandler(kex::loadProgramSettings);
    return true;
  } catch (const kex::FatalStop&) {
    throw;
  } catch (const kex::ReportedError&) {
    return false;  // the error report has shown it
  } catch (const std::exception& e) {
    std::cerr << "kex: " << kex::latin1ToUtf8(e.what()) << '\n';
    return false;
  }
}

#ifdef KEX_WITH_QT
// Whether a window can be shown (a build without Qt always runs in the
// terminal).
bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}
#endif

// `call` or `run` under the interface installed: the settings first, every
// call in the error handler.
int runCalls(int argc, char** argv) {
  kex::applyStartEnvironment();
  kex::script::Interpreter interpreter(kex::Registry::global(), std::cout);
  interpreter.setCallWrapper([](const std::function<kex::Value()>& call) {
    kex::Value result;
    kex::withErrorHandler([&] { result = call(); });
    return result;
  });
  int status = kUsageError;
  try {
    if (!loadSettings())
      status = 1;
    else
      status = std::string(argv[1]) == "call" ? call(interpreter, argc, argv)
                                              : run(interpreter, argc, argv);
  } catch (const kex::FatalStop& stop) {
    status = stop.exitStatus();
  }
  std::cout.flush();
  return status;
}

int runInConsole(int argc, char** argv) {
  kex::ui::install(std::make_unique<kex::ui::ConsoleUi>(keysFd(scriptOnStdin(argc, argv))));
  const int status = runCalls(argc, argv);
  kex::ui::install(nullptr);  // gives the terminal its own mode back
  return status;
}

#ifdef KEX_WITH_QT
// The calls under the Qt interface: the windows a script opens are seen,
// and the main window stays hidden (kex is no program of its own to show).
int runInWindows(char* program, int argc, char** argv) {
  int qt_argc = 1;  // Qt sees no word of ours
  char* qt_argv[] = {program, nullptr};
  QApplication app(qt_argc, qt_argv);
  kex::ui::linkUiProcedures();
  kex::ui::install(std::make_unique<kex::ui::QtUi>());
  const int status = runCalls(argc, argv);
  kex::ui::releaseUiObjects();
  kex::ui::install(nullptr);
  return status;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  char* const program = argv[0];
  // --console, before the command, keeps the terminal.
  const bool console = argc > 1 && std::string(argv[1]) == "--console";
  if (console) {
    --argc;
    ++argv;
  }
  if (argc < 2) return usage();
  const std::string command = argv[1];
  // What needs neither the settings nor the terminal.
  if (!console) {
    if (command == "--help" || (command == "help" && argc == 2)) return help();
    if (command == "--version") return version();
    if (command == "help")
      return argc == 3 ? helpOn(kex::utf8ToLatin1(argv[2])) : usage("help takes one name");
    if (command == "list") return argc == 2 ? list() : usage("list takes no arguments");
  }
  if (command.starts_with("-")) return usage("unrecognized option '" + command + "'");
  if (command != "call" && command != "run") {
    if (console) return usage("--console goes before call or run");
    return usage("unknown command '" + command + "'");
  }
#ifdef KEX_WITH_QT
  if (!console && hasDisplay()) return runInWindows(program, argc, argv);
#endif
  (void)program;
  return runInConsole(argc, argv);
}
