#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kex::test {
namespace {

// The test cluster answers and gives each test a database of its own.
TEST(TestCluster, ScratchDatabaseIsUsable) {
  KEX_REQUIRE_POSTGRES(cs);
  ScratchPostgres db(cs);
  db.exec("CREATE TABLE t (a int); INSERT INTO t VALUES (1)");
}

}  // namespace
}  // namespace kex::test
