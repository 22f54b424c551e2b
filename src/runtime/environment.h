// The environment settings that every procedure of a run relies on: how
// dates are read and shown, the clock, the number separators, how local
// tables are opened and locked, and where output goes.
//
// A default-constructed Environment holds the values the program runs with;
// applyEnvironment() puts the run-wide ones back (the program does this at
// start-up and again when another program of the suite calls it).
#pragma once

#include <string>

namespace kex {

enum class DateOrder { kDayMonthYear, kMonthDayYear, kYearMonthDay };

struct Environment {
  DateOrder date_order = DateOrder::kDayMonthYear;
  bool four_digit_year = false;  // dates shown as dd/mm/yy
  // The two-digit year window: below `rollover` is the century after
  // `base_century`, from `rollover` on `base_century` itself.
  int base_century = 19;
  int rollover = 40;
  bool hours24 = true;
  char decimal_point = '.';
  char thousands_separator = ',';
  int decimals = 2;        // decimal places of computed numbers
  bool confirm = true;     // a text field is left only with Enter
  bool exclusive = false;  // local tables open shared
  int lock_retry = 1;      // a failed local lock is tried once more
  bool safety = false;     // existing files are overwritten without a question
  bool bell = false;
  bool echo = false;                  // command echo and the built-in status bar
  std::string language = "spa";       // message language of the platform texts
  std::string output_device = "SCR";  // "SCR" screen, "PRN" printer
};

// The process-wide settings.
Environment& environment();

// Applies the run-wide settings: safety and bell off, lock retry 1, the
// day/month/year order with two-digit years, confirm on, the century window
// (19, 40), the 24-hour clock, and decimal point "." with thousands
// separator "," (these two only when the decimal point is not "." already,
// so a caller's own thousands separator stays).
void applyEnvironment();

// The settings of a program that the user started, before its own work:
// all of the table above (tables open shared, echo off, message language
// "spa", output to the screen, and the run-wide settings).
void applyStartEnvironment();

}  // namespace kex
