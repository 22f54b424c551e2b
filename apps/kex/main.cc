// kex: the library's procedures from the command line.
//
//   kex call NAME ARG...   runs one procedure and prints its result
//   kex run [FILE | -]     runs a script (standard input without FILE or with -)
//   kex list               prints the names of the registered procedures
//
// Arguments, script lines and printed values are UTF-8 outside and Latin-1
// inside. kex exits with 0 when every call succeeded, 1 when one failed,
// 2 for a wrong command line, and with the fatal stop's status when a call
// ends the program.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "kex/script_interpreter.h"
#include "runtime/console_ui.h"
#include "runtime/environment.h"
#include "runtime/error_handler.h"
#include "runtime/registry.h"

namespace {

constexpr int kUsageError = 2;

int usage() {
  std::cerr << "usage: kex call NAME [ARG...]\n"
               "       kex run [FILE | -]\n"
               "       kex list\n";
  return kUsageError;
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

int list() {
  for (const std::string& name : kex::Registry::global().names()) {
    std::cout << kex::latin1ToUtf8(name) << '\n';
  }
  return 0;
}

int call(kex::script::Interpreter& interpreter, int argc, char** argv) {
  if (argc < 3) return usage();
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
  if (argc > 3) return usage();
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  kex::applyStartEnvironment();
  kex::ui::install(std::make_unique<kex::ui::ConsoleUi>(keysFd(scriptOnStdin(argc, argv))));
  kex::script::Interpreter interpreter(kex::Registry::global(), std::cout);
  interpreter.setCallWrapper([](const std::function<kex::Value()>& call) {
    kex::Value result;
    kex::withErrorHandler([&] { result = call(); });
    return result;
  });
  int status = kUsageError;
  try {
    if (command == "call") {
      status = call(interpreter, argc, argv);
    } else if (command == "run") {
      status = run(interpreter, argc, argv);
    } else if (command == "list" && argc == 2) {
      status = list();
    } else {
      status = usage();
    }
  } catch (const kex::FatalStop& stop) {
    status = stop.exitStatus();
  }
  std::cout.flush();
  kex::ui::install(nullptr);  // gives the terminal its own mode back
  return status;
}
