// A small work table for the report tests, declared through the registered
// procedures as a program of the suite declares it.
#pragma once

#include <string>
#include <vector>

#include "base/value.h"
#include "support/procedure_call.h"

namespace kex::report::test {

struct Row {
  std::string nombre;
  double importe;
  double cant;
  Date fecha;
};

// nombre C 20, importe N 12 2 summed, cant N 7 (no decimals given)
// averaged, fecha D; the table left open with the rows appended.
inline void declareSales(const std::vector<Row>& rows, const Value& totals = Value(),
                         const Value& magic = Value()) {
  using kex::test::callProcedure;
  callProcedure("xuse");
  callProcedure("xbegin", {magic, totals});
  callProcedure("xnewatt", {"nombre", "C", 20});
  callProcedure("xnewatt", {"importe", "N", 12, 2, "S"});
  callProcedure("xnewatt", {"cant", "N", 7, Value(), "p"});
  callProcedure("xnewatt", {"fecha", "D", 8});
  callProcedure("xend");
  for (const Row& r : rows) {
    callProcedure("xappe");
    callProcedure("xreplace", {"nombre", r.nombre});
    callProcedure("xreplace", {"importe", r.importe});
    callProcedure("xreplace", {"cant", r.cant});
    callProcedure("xreplace", {"fecha", r.fecha});
  }
}

inline std::vector<Row> threeRows() {
  return {{"uno", 10.5, 3, Date::fromCivil(2025, 7, 1)},
          {"dos", 1000, 5, Date()},
          {"tres", -2.25, 7, Date::fromCivil(1999, 12, 31)}};
}

}  // namespace kex::report::test
