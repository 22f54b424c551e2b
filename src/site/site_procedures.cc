// The site integrations as procedures of kex.
#include "runtime/registry.h"
#include "site/index_maintenance.h"
#include "site/payroll_hours.h"
#include "site/punch_import.h"
#include "site/structure_import.h"

using kex::Value;

namespace {

// Binds the site routines to kex: each procedure takes its arguments by position, in the order of
// its signature text, and hands them to the kex::site function of the same name. The two payroll
// readers share giveBack, which needs the rows, count and error arguments side by side from index
// rows_at on. After a failure it writes the error alone, so rows and count keep what the caller
// passed in.
void giveBack(kex::Args& args, std::size_t rows_at, const kex::site::PayrollResult& r) {
  if (r.error == 0) {
    args.ref(rows_at) = r.rows;
    args.ref(rows_at + 1) = Value(r.count);
  }
  args.ref(rows_at + 2) = Value(r.error);
}

}  // namespace

KEX_PROCEDURE(xRImport, "first D, last D, drive C",
              "Rebuilds reloj from the time clock's punches of the date range on the drive.") {
  kex::site::xRImport(args[0].date(), args[1].date(), args[2].text());
  return Value();
}

KEX_PROCEDURE(xintrlj, "date D, first N, last N, drive C, @rows O, @count N, @error N",
              "Reads the payroll hours of the employee range from hliq.txt on the drive.") {
  // Indexes 0 to 3 are inputs, so rows, count and error are 4, 5 and 6.
  giveBack(args, 4,
           kex::site::xintrlj(args[0], args[1].number(), args[2].number(), args[3].text()));
  return Value();
}

KEX_PROCEDURE(xIntHRl,
              "first D, last D, firstemp N, lastemp N, drive C, @rows O, @count N, @error N",
              "Reads hour types 4 and 5 of the date and employee ranges from Halmo.dbf on the "
              "drive.") {
  // One input more than xintrlj: the results are at 5, 6 and 7.
  giveBack(args, 5,
           kex::site::xIntHRl(args[0].date(), args[1].date(), args[2].number(), args[3].number(),
                              args[4].text()));
  return Value();
}

KEX_PROCEDURE(xIndex, "table C", "Rebuilds the indexes of a local table that is not open.") {
  kex::site::xIndex(args[0].text());
  return Value();
}

KEX_PROCEDURE(xPaIndex, "table C", "Rebuilds the indexes of a local table, open or not.") {
  kex::site::xPaIndex(args[0].text());
  return Value();
}

KEX_PROCEDURE(xzapvmes, "", "Empties vmes, locally or on the direct SQL connection.") {
  kex::site::xzapvmes();
  return Value();
}

KEX_PROCEDURE(xestruct, "base C, keys O, rows O -> N",
              "Reads base.CSV and base.TXT into the key and structure arrays; 1 or 0.") {
  return kex::site::xestruct(args[0].text(), args[1], args[2]);
}
