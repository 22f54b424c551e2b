// PcGetAsoc: the associated document of a purchase document.
//
// Given a document of CDOCUM by its key (type, number, supplier), gives back
// its associated document (type CDocuAfcTi and number CDocuAfcNr) and a
// status: the document's own, or, when the associated document is a
// purchase order (its type begins with "ORDC"), the order's. It only reads:
// nothing is changed or committed. The default data store must be connected.
#pragma once

#include <string_view>

#include "base/value.h"

namespace kex::repair {

inline constexpr std::string_view kAsocOwner = "PCGETASOC";

namespace sql {
inline constexpr std::string_view kAsocDocument =
    "SELECT Nro_acreed, CDocuNro, CDocuTip, CDocuStatu, CDocuAfcTi, CDocuAfcNr FROM CDOCUM "
    "WHERE CDocuTip = ? and CDocuNro = ? and Nro_acreed = ? ORDER BY CDocuTip, CDocuNro, "
    "Nro_acreed ";
inline constexpr std::string_view kAsocOrder =
    "SELECT Nro_acreed, CDocuNro, CDocuTip, CDocuStatu FROM CDOCUM WHERE CDocuTip = ? and "
    "CDocuNro = ? and Nro_acreed = ? ORDER BY CDocuTip, CDocuNro, Nro_acreed ";
}  // namespace sql

// The positional contract: type (text 7), number (7 digits) and supplier
// (6 digits) in; associated type, associated number and status by
// reference. The three results are written only for a document found with
// a status of 0 or more (type, number and status), and the status again
// when the associated type, as it then stands, begins with "ORDC" and that
// order exists; otherwise they keep what the caller passed in.
void pcGetAsoc(const Value& type, const Value& number, const Value& supplier, Value& asoc_type,
               Value& asoc_number, Value& status);

}  // namespace kex::repair
