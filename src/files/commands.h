// Running a command and opening a file with the desktop's opener.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kex::util {

// The words of a command line: separated by blanks or tabs; a run in double
// or single quotes belongs to its word as written, without the quotes
// ("" is an empty word). None when a quote is left open.
std::optional<std::vector<std::string>> splitCommandLine(std::string_view line);

// Runs the command line (Latin-1) and waits until it ends. The first word is
// the program: found on PATH when it is a bare name, else a suite path found
// on the disk without regard to case. The others are its arguments, passed as they
// are: no shell reads the line, so its characters ("|", ";", "$", "*") reach
// the program untouched. A caller that needs a shell says so by naming it:
// xrun('sh -c "sort a.txt | uniq > b.txt"'). Returns the program's exit
// status, 128 + the signal that ended it, or -1 when the line is empty or
// malformed or the program cannot be started (the reason reported).
int xrun(std::string_view command_line);

// When the file exists, asks the desktop's opener (the user-interface port)
// to open it with the application for its type: 1 then, 0 when the file is
// missing or the opener failed (the reason reported). The name is found on
// the disk without regard to case.
int xShellOpen(std::string_view name);

}  // namespace kex::util
