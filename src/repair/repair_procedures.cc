// The repair procedures by name, for the suite's other programs and `kex`:
//   AfixCDL1                                  returns the repaired count
//   PcGetAsoc type number supplier @type @number @status
#include "data/data_access.h"
#include "data/default_store.h"
#include "repair/afixcdl1.h"
#include "repair/pcgetasoc.h"
#include "runtime/environment.h"
#include "runtime/registry.h"

namespace kex::repair {

KEX_PROCEDURE(AfixCDL1, "-> N",
              "Runs the log-date repair on the default data store and commits it; the number of "
              "repaired lines.") {
  return Value(afixCdl1());
}

// Called from another program: the environment settings are applied again
// first. A caller that has not connected the default data store (a `kex`
// script) gets it connected here, once per process; the procedure itself
// neither connects nor commits. Returns nothing; unchanged by-reference
// arguments say "not found".
KEX_PROCEDURE(PcGetAsoc, "type C, number N, supplier N, @asocType C, @asocNumber N, @status N",
              "Finds the document that a purchase document is associated with; the results stay "
              "untouched when none is found.") {
  applyEnvironment();
  if (!data::isConnected()) data::connectDefaultStore();
  args.ref(5);  // grows the list once, so that the three references stay valid
  pcGetAsoc(args[0], args[1], args[2], args.ref(3), args.ref(4), args.ref(5));
  return Value();
}

}  // namespace kex::repair
