// The data-access layer's procedures for the suite's callers.
#include "data/default_store.h"
#include "runtime/registry.h"

// EP0: the end of a run on the default data store, its one commit.
KEX_PROCEDURE(EP0, "", "Ends the run: commits its transaction on the default data store.") {
  kex::data::endOfRun();
  return kex::Value();
}
