// The program's settings at its start: korvane.conf (or the file named by
// KORVANE_CONF) read once, before anything depends on it, and its warnings
// shown.
#pragma once

namespace kex {

// Loads the process-wide configuration; a file that is refused (named and
// missing, unreadable, too large) is kex::Error(kIo). The first call in the
// process that loads writes each of the file's warnings on standard error,
// one line each ("korvane.conf:3: not a key=value line"); later calls show
// nothing.
void loadProgramSettings();

}  // namespace kex
