/*
 * Holds the one settings object of the process, built with its defaults on first use and handed
 * out by reference, so a change made by any caller is seen by all.
 */
#include "runtime/environment.h"

namespace kex {

Environment& environment() {
  static Environment env;
  return env;
}

void applyEnvironment() {
  Environment& env = environment();
  const Environment defaults;
  env.safety = defaults.safety;
  env.bell = defaults.bell;
  env.lock_retry = defaults.lock_retry;
  env.date_order = defaults.date_order;
  env.four_digit_year = defaults.four_digit_year;
  env.confirm = defaults.confirm;
  env.base_century = defaults.base_century;
  env.rollover = defaults.rollover;
  env.hours24 = defaults.hours24;
  // A caller with "." and a blank as thousands separator keeps both.
  if (env.decimal_point != defaults.decimal_point) {
    env.decimal_point = defaults.decimal_point;
    env.thousands_separator = defaults.thousands_separator;
  }
}

void applyStartEnvironment() { environment() = Environment{}; }

}  // namespace kex
