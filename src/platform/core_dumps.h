// Core dumps of a process that holds secrets.
//
// A core dump holds every byte the process had in memory: the passwords of
// the settings and a loaded private key among them, written to a file that
// others may read. A process that holds one keeps out of dumps from then on.
#pragma once

namespace kex::platform {

// No core dump of this process from now on (the kernel's dumpable flag off
// and a core size limit of 0); also keeps other processes of the user from
// reading its memory. Called again, it does nothing more.
void keepSecretsOutOfCoreDumps();

// Whether the process has kept out of dumps.
bool secretsKeptOutOfCoreDumps();

}  // namespace kex::platform
