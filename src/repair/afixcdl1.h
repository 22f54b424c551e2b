// AfixCDL1: the log-date repair of the purchase-document lines.
//
// Scans every document of CDOCUM emitted on or after 1 July 2025, in
// emission-date order (documents of one date by their key), read in blocks
// of kScanBlock documents so that no driver holds the whole scan. For each
// document with a status of 0 or more it reads each line of CDOCUL for
// update; a line whose log date CLogFecha is empty (null, blank, or a year
// below 100), in a document whose type begins with "FC", "NC", "ND" or
// "REMI" (case-sensitive), gets the document's emission date and is listed
// in the work table with its product description from PRODUC. Every line
// read is written back; a line left empty gets the empty date, which travels
// as 0001-01-01. The run then shows "Malos: " and the count, exports the
// list to malos5.xls ("XLS") and commits, once. A list longer than an Excel
// 2.x sheet holds (16,383 lines under the heading row) goes on in
// malos5-2.xls, malos5-3.xls, ... in repair order, and the status line says
// how many files it took. Esc between two lines or documents, answered Yes,
// stops the scan; what was repaired so far is still listed, exported and
// committed.
//
// A fatal database error stops the program (kex::FatalStop) before the
// message, the export and the commit: nothing of the run is kept; so does a
// table of the run that is missing. The list's files are written under
// temporary names and placed only after the commit (RepairList): a run
// that stops before it, or whose commit fails, leaves no list of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/date.h"

namespace kex::repair {

// The owner name of the run's statements.
inline constexpr std::string_view kRepairOwner = "PFIXCDL1";
// The file the repaired lines are exported to, and its format code.
inline constexpr std::string_view kRepairFile = "malos5.xls";
inline constexpr std::string_view kRepairFormat = "XLS";

// The documents the scan reads with one execution of its statement. The
// SQLite driver holds a block whole (some 350 KB at this size). Each block
// reads the document table's pages again, as the line loop has pushed them
// out of SQLite's page cache: on 20,000 documents some 9,500 page reads
// more than one whole scan (11,700 with blocks of 500).
inline constexpr int kScanBlock = 2000;

// The statement texts, sent exactly as written (blanks included).
namespace sql {
// The document scan, one block at a time: the next kScanBlock documents in
// (emission date, document key) order after the last one read. Parameters:
// 1 the block's first possible date, 2 the date after which every document
// counts, 3 to 5 the last key read, which the documents of date 1 must
// follow. The first block: the start date, the day before it, any key. The
// range on CDocuFchEm alone keeps its index in use on SQLite and
// PostgreSQL; the rest of the condition filters the one date of the
// boundary.
inline constexpr std::string_view kDocuments =
    "SELECT CDocuTip, CDocuFchEm, CDocuNro, Nro_acreed, CDocuStatu FROM CDOCUM WHERE "
    "CDocuFchEm >= ? AND (CDocuFchEm > ? OR (CDocuTip, CDocuNro, Nro_acreed) > (?, ?, ?)) "
    "ORDER BY CDocuFchEm, CDocuTip, CDocuNro, Nro_acreed LIMIT 2000";
inline constexpr std::string_view kLineList =
    "SELECT CDocuNroLi, CDocuTip, CDocuNro, Nro_acreed FROM CDOCUL WHERE (CDocuTip = ? AND "
    "CDocuNro = ? AND Nro_acreed = ?) AND (CDocuTip = ? and CDocuNro = ? and Nro_acreed = ?) "
    "ORDER BY CDocuTip, CDocuNro, Nro_acreed ";
inline constexpr std::string_view kLineForUpdate =
    "SELECT CDocuTip, CDocuNro, Nro_acreed, CLogFecha, CDocuNroLi, Cod_prod, CDocuCanti FROM "
    "CDOCUL WHERE CDocuTip = ? AND CDocuNro = ? AND Nro_acreed = ? AND CDocuNroLi = ?  FOR "
    "UPDATE OF CLogFecha";
inline constexpr std::string_view kProduct = "SELECT Des_prod FROM PRODUC WHERE Cod_prod = ? ";
inline constexpr std::string_view kUpdateLine =
    "UPDATE CDOCUL SET CLogFecha=?  WHERE CDocuTip = ? AND CDocuNro = ? AND Nro_acreed = ? AND "
    "CDocuNroLi = ?";
}  // namespace sql

// The repair rule's type test: "FC", "NC" or "ND" as the first two
// characters, or "REMI" as the first four; letter case counts.
bool typeQualifies(std::string_view document_type);

// The start date of the scan: 1 July 2025, read as ("DMY", "01/07/25").
Date repairStartDate();

// How the program runs the repair (its command-line options).
struct RunOptions {
  // The whole run as usual, the list written, then everything rolled back
  // instead of committed; the final message says so in a second line.
  bool dry_run = false;
  // The folder malos5.xls is written to, a suite path in Latin-1; empty:
  // the working folder.
  std::string output_folder;
  // Runs after the list is written and before the commit (tests stop the
  // run there).
  std::function<void()> before_commit;
};

// The second line of the final message of a trial run.
inline constexpr std::string_view kDryRunNotice = "Prueba: no se guard\xF3 ning\xFAn cambio.";

// The procedure as the program and the suite's other programs call it: the
// environment settings, the connection to the default data store (made once
// per process; a caller that connected keeps its connection), the run and
// EP0 with the one commit. The main window belongs to the program. Returns
// the number of repaired lines; a fatal database error throws
// kex::FatalStop, a failed export kex::ReportedError. Whatever ends the run
// before its end, nothing of it is committed: the data-access layer is
// ended before the exception goes on. A dry run ends the layer (rolled
// back) in place of EP0.
long afixCdl1(const RunOptions& options = {});

}  // namespace kex::repair
