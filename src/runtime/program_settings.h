// The program's settings at its start: korvane.conf (or the file named by
// KORVANE_CONF) read once, before anything depends on it, and its warnings
// shown. Both programs, afixcdl1 and kex, start this way.
#pragma once

namespace kex {

// Loads the process-wide configuration; a file that is refused (named and
// missing, unreadable, too large) is kex::Error(kIo). The first call in the
// process that loads writes each of the file's warnings on standard error,
// one line each ("korvane.conf:3: no tiene la forma clave=valor"); later calls show
// nothing. When the settings (the file's or the environment's) name a
// password, a secret or a key, the process keeps out of core dumps from
// then on: a dump would hold the secret.
void loadProgramSettings();

// True when the settings have a key whose name says it is a secret
// (Config::isSecretKey), empty or not.
bool settingsHoldASecret();

}  // namespace kex
