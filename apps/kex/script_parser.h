// The line syntax of kex scripts: one procedure call a line.
//
//   # comment                     a line of its own, or after the last word
//   xreplace "cantidad" 12.5      call, result dropped
//   a = xarray 3 2                call, result kept in variable a
//   ? xget a 1 1                  call, result printed
//   ? a                           a variable's value printed
//   xLetter 5 @s                  s passed by reference
//
// Arguments: "text" (a doubled quote inside stands for one quote), $"text"
// (\r, \n, \t, \\ and \" inside stand for a carriage return, a line feed, a
// tab, a backslash and a quote, as in the shell's $'...'), numbers
// (12, -0.25, 1e3), {2025-07-01} a date, {} the empty date,
// {2025-07-01T14:05:09} a date-time, .T. .F. .NULL. (any case), `_` an
// argument left out, a bare name the value of that variable, @name that
// variable by reference. Names are letters, digits and underscores, not
// starting with a digit; they are found without regard to case. The words
// are separated by blanks or tabs.
//
// The parser works on Latin-1 text; the caller converts from UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace kex::script {

struct Argument {
  enum class Kind { kLiteral, kVariable, kReference, kLeftOut };
  Kind kind = Kind::kLeftOut;
  Value literal;     // kLiteral
  std::string name;  // kVariable, kReference
};

struct Line {
  bool empty = true;   // blank, or a comment only
  bool print = false;  // "? ..."
  std::string target;  // "a = ...": the variable that keeps the result
  // What the line evaluates: a name (kVariable: a procedure, or a variable
  // when the line has no arguments and such a variable exists) or a literal.
  Argument head;
  std::vector<Argument> args;
};

// Reads one line; throws kex::Error(kSyntax) with a message saying what is
// wrong where.
Line parseLine(std::string_view line);

// One argument written on its own (as `kex call` receives them): the
// argument it reads as, or none when it is no single argument.
std::optional<Argument> parseArgument(std::string_view word);

bool isName(std::string_view word);

}  // namespace kex::script
