#include "platform/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace kex::platform {

void keepSecretsOutOfCoreDumps() {
  // Both: a dump handed to a core_pattern pipe ignores the size limit, and
  // the dumpable flag alone is restored by an exec.
  (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit none{0, 0};
  (void)setrlimit(RLIMIT_CORE, &none);
}

bool secretsKeptOutOfCoreDumps() {
  rlimit core{};
  return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 && getrlimit(RLIMIT_CORE, &core) == 0 &&
         core.rlim_cur == 0;
}

}  // namespace kex::platform
