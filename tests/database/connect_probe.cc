// Connects the default data store with the configuration of the environment
// (KORVANE_DEFAULTDATASOURCE, ...) through the console user interface, runs
// one statement and ends the run, as a program of the suite starts and ends:
// the exit status is that of a fatal stop, or 0.
#include <cstdio>

#include "base/error.h"
#include "data/data_access.h"
#include "data/default_store.h"

int main(int argc, char** argv) {
  try {
    kex::data::connectDefaultStore();
    if (argc > 1) {
      const int h = kex::data::declare(kex::data::defaultHandle(), "PROBE", "P1");
      kex::data::setCommandText(h, argv[1]);
      kex::data::execute(h);
    }
    kex::data::endOfRun();
  } catch (const kex::FatalStop& stop) {
    return stop.exitStatus();
  }
  std::puts("connected");
  return 0;
}
