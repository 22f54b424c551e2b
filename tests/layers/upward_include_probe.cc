// Compiled as if it were a source of the base layer: the include below runs
// up four layers and must fail, which the test of tests/CMakeLists.txt checks.
#include "base/value.h"
#include "worktable/work_table.h"
