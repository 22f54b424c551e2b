#include "repair/afixcdl1.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/latin1.h"
#include "data/data_access.h"
#include "data/default_store.h"
#include "repair/repair_list.h"
#include "repair/statements.h"
#include "runtime/cancel_poll.h"
#include "runtime/date_text.h"
#include "runtime/environment.h"
#include "runtime/error_handler.h"
#include "runtime/final_message.h"
#include "runtime/program_settings.h"
#include "runtime/status_line.h"
#include "worktable/export.h"
#include "worktable/work_session.h"

namespace kex::repair {
namespace {

using data::CType;
using data::kStatusEndOfData;
using data::SqlType;

constexpr int kDocumentBlock = 10;  // rows per fetch of the document scan
static_assert(sql::kDocuments.ends_with(" LIMIT 2000") && kScanBlock == 2000,
              "the scan's statement reads blocks of kScanBlock documents");
constexpr int kTypeWidth = kDocumentTypeWidth;
constexpr int kDescriptionWidth = 40;
constexpr std::size_t kListedDescription = 30;

// Declares the eight columns of the list of repaired lines.
void declareWorkTable() {
  withErrorHandler([] {
    auto& wt = worktable::WorkSession::global();
    wt.begin();
    wt.newAttribute("fecha", "D", 8);
    wt.newAttribute("cdocutip", "C", 7);
    wt.newAttribute("cdocunro", "N", 7);
    wt.newAttribute("proveedor", "N", 6);
    wt.newAttribute("linea", "N", 3);
    wt.newAttribute("cod_prod", "N", 15);
    wt.newAttribute("des_prod", "C", 30);
    wt.newAttribute("cantidad", "N", 10, 3);
    wt.end();
  });
}

// One run: the document scan with its line loop, then the count, the
// export and the closing of the list. The statements are declared on first
// use and found again on the connection by a later run.
class LogDateRepair {
 public:
  LogDateRepair(int connection, const RunOptions& options, RepairList& list)
      : conn_(connection), options_(options), list_(list) {}

  long run() {
    const Date start = repairStartDate();
    declareWorkTable();
    std::vector<std::string> files;
    {
      ProgressCleared progress(progress_shown_);
      scanDocuments(start);
      std::string message = "Malos: " + padLeft(std::to_string(count_), 8);
      if (options_.dry_run) message += "\n" + std::string(kDryRunNotice);
      finalMessage(Value(message));
      files = list_.write();
    }
    if (files.size() > 1) {
      showStatus(Value("Lista en " + std::to_string(files.size()) + " archivos: " + files.front() +
                       " a " + files.back()));
    }
    withErrorHandler([] { worktable::WorkSession::global().use(); });
    return count_;
  }

 private:
  // The progress on the status line is cleared at the end of the run, after
  // the final message and the export, however it ends (a scan that showed
  // none leaves the line alone).
  class ProgressCleared {
   public:
    explicit ProgressCleared(const bool& shown) : shown_(shown) {}
    ProgressCleared(const ProgressCleared&) = delete;
    ProgressCleared& operator=(const ProgressCleared&) = delete;
    ~ProgressCleared() {
      if (shown_) showStatus(Value(""));
    }

   private:
    const bool& shown_;
  };

  // A table (or other object) of the run that is missing, status 105: the
  // classifier has shown its message, and the run stops as at a fatal
  // error with that message, committing nothing. Going on would treat the
  // failed fetch as a row, read from a result that never opened, and in the
  // end report a scan that did not happen as done.
  static int needed(int status) {
    if (status == data::kStatusNotFound) {
      data::fatalStop(data::errorMessage(data::errorNumber(), data::errorText()));
    }
    return status;
  }

  // Every document emitted on or after `start`, in emission-date order;
  // the lines of those with a status of 0 or more. Esc between two
  // documents (or in the line loop) ends the scan.
  void scanDocuments(Date start) {
    declareDocumentScan();
    int scan_status = firstBlock(start);
    while (scan_status != kStatusEndOfData) {
      showProgress();
      progress_shown_ = true;
      if (doc_status_ >= 0) processLines();
      cancelPoll(kCancelQuestion, kCancelNotice, cancelled_);
      if (cancelled_) break;
      scan_status = nextDocument();
    }
    data::markClosable(documents_);
  }

  // The first block: every document emitted after the day before `start`.
  // The key that later blocks compare is not looked at here, and is left
  // as it stands.
  int firstBlock(Date start) {
    data::setParameter(documents_, 1, start);
    data::setParameter(documents_, 2, start.addDays(-1));
    return openBlock();
  }

  // The block after the last document read: the documents of its date that
  // follow its key, then those of later dates. The run writes no document,
  // so the last one read keeps its place in the order, and no document is
  // read twice or passed over at a boundary, ties on the date included.
  int nextBlock() {
    data::setParameter(documents_, 1, emitted_);
    data::setParameter(documents_, 2, emitted_);
    setDocumentKey(documents_, 3, doc_tip_, doc_nro_, doc_acreed_);
    return openBlock();
  }

  // Runs the scan for a block; returns the status of its first document.
  int openBlock() {
    read_in_block_ = 0;
    return readDocument(needed(data::fetchFirst(documents_)));
  }

  // The next document of the block, or, after a full block, the first of
  // the next one.
  int nextDocument() {
    if (read_in_block_ == kScanBlock) return nextBlock();
    return readDocument(needed(data::fetchNext(documents_)));
  }

  // The current row's columns; returns the fetch status.
  int readDocument(int status) {
    data::getColumns(documents_, document_columns_);
    if (status != kStatusEndOfData) ++read_in_block_;
    return status;
  }

  // The current document's date and the count so far on the status line.
  // The documents of one date share its text, made once.
  void showProgress() {
    if (emitted_ != progress_date_ || progress_date_text_.empty()) {
      progress_date_ = emitted_;
      progress_date_text_ = dateText(emitted_);
    }
    showStatus(Value(progress_date_text_ + padLeft(std::to_string(count_), 5)));
  }

  // The current document's lines: each listed line is read for update,
  // repaired when the rule says so and written back. A line gone since the
  // list was read is skipped. Esc between two lines ends both loops. The
  // document key is set once per document on every statement that takes
  // it: the layer keeps a parameter's value from one execution to the
  // next, and only the line number changes from line to line.
  void processLines() {
    declareLineStatements();
    setDocumentKey(line_list_, 1, doc_tip_, doc_nro_, doc_acreed_);
    setDocumentKey(line_list_, 4, doc_tip_, doc_nro_, doc_acreed_);
    setDocumentKey(line_, 1, doc_tip_, doc_nro_, doc_acreed_);
    setDocumentKey(update_, 2, doc_tip_, doc_nro_, doc_acreed_);
    int list_status = needed(data::fetchFirst(line_list_));
    readListedLine();
    while (list_status != kStatusEndOfData) {
      if (readLineForUpdate() != kStatusEndOfData) processLine();
      // Ends the read for update, so that its result does not stay open.
      data::close(line_);
      cancelPoll(kCancelQuestion, kCancelNotice, cancelled_);
      if (cancelled_) break;
      list_status = needed(data::fetchNext(line_list_));
      readListedLine();
    }
    data::markClosable(line_list_);
    data::markClosable(line_);
    data::markClosable(product_);
  }

  // A line found by its read for update: its product looked up, the repair
  // rule, and the line written back whether repaired or not.
  void processLine() {
    lookUpProduct();
    applyRepairRule();
    writeBackLine();
  }

  // An empty log date in a document of a qualifying type: the line is
  // counted and listed, and gets the document's emission date.
  void applyRepairRule() {
    if (!log_date_.empty() || !typeQualifies(doc_tip_)) return;
    ++count_;
    listLine();
    log_date_ = emitted_;
  }

  void declareDocumentScan() {
    declareOnce(conn_, kRepairOwner, "P36522", 0, sql::kDocuments, documents_, [this](int h) {
      data::setFetchSize(h, kDocumentBlock);
      data::bindColumns(h, document_columns_);
      data::bindParameter(h, 1, CType::kDate, SqlType::kDate);
      data::bindParameter(h, 2, CType::kDate, SqlType::kDate);
      bindDocumentKey(h, 3);
    });
  }

  // The statements of the line loop, declared before its first line.
  void declareLineStatements() {
    declareOnce(conn_, kRepairOwner, "P36523", 1, sql::kLineForUpdate, line_, [this](int h) {
      data::bindColumns(h, line_columns_);
      bindDocumentKey(h, 1);
      data::bindParameter(h, 4, CType::kShort, SqlType::kNumeric, 3);
    });
    declareOnce(conn_, kRepairOwner, "P36524", 1, sql::kLineList, line_list_, [this](int h) {
      data::bindColumns(h, listed_line_columns_);
      bindDocumentKey(h, 1);
      bindDocumentKey(h, 4);
    });
    declareOnce(conn_, kRepairOwner, "P36525", 0, sql::kProduct, product_, [this](int h) {
      data::bindColumns(h, product_columns_);
      data::bindParameter(h, 1, CType::kDouble, SqlType::kNumeric, 15, 0);
    });
    declareOnce(conn_, kRepairOwner, "P36526", 1, sql::kUpdateLine, update_, [](int h) {
      data::bindParameter(h, 1, CType::kDate, SqlType::kDate);
      bindDocumentKey(h, 2);
      data::bindParameter(h, 5, CType::kShort, SqlType::kNumeric, 3);
    });
  }

  void readListedLine() { data::getColumns(line_list_, listed_line_columns_); }

  // The listed line read for update; returns the fetch status.
  int readLineForUpdate() {
    data::setParameter(line_, 4, listed_line_);
    const int status = needed(data::fetchFirst(line_));
    data::getColumns(line_, line_columns_);
    return status;
  }

  // The product's description; the lookup's status is not looked at.
  void lookUpProduct() {
    data::setParameter(product_, 1, product_code_);
    // A code without a product row lists a blank description, never the
    // previous product's.
    description_.assign(kDescriptionWidth, ' ');
    needed(data::fetchFirst(product_));
    data::getColumns(product_, product_columns_);
  }

  // The line's log date as it now stands, repaired or as read (an empty one
  // goes as 0001-01-01).
  void writeBackLine() {
    data::setParameter(update_, 1, log_date_);
    data::setParameter(update_, 5, line_number_);
    needed(data::execute(update_));
    data::markClosable(update_);
  }

  void listLine() const {
    withErrorHandler([this] {
      auto& wt = worktable::WorkSession::global();
      wt.append();
      wt.replace("fecha", Value(emitted_));
      wt.replace("cdocutip", Value(doc_tip_));
      wt.replace("cdocunro", Value(doc_nro_));
      wt.replace("proveedor", Value(doc_acreed_));
      wt.replace("linea", Value(line_number_));
      wt.replace("cod_prod", Value(product_code_));
      wt.replace("des_prod", Value(description_.substr(0, kListedDescription)));
      wt.replace("cantidad", Value(quantity_));
    });
  }

  const int conn_;
  const RunOptions& options_;
  RepairList& list_;
  long count_ = 0;
  bool cancelled_ = false;
  bool progress_shown_ = false;
  int read_in_block_ = 0;           // documents of the current scan block read so far
  Date progress_date_;              // the date of the progress text below
  std::string progress_date_text_;  // as dd/mm/yy

  // Statement handles, found again on the connection at a later run.
  int documents_ = -1;  // P36522
  int line_list_ = -1;  // P36524
  int line_ = -1;       // P36523
  int product_ = -1;    // P36525
  int update_ = -1;     // P36526

  // Receiving buffers: texts blank, numbers 0, dates empty.
  std::string doc_tip_ = std::string(kTypeWidth, ' ');
  Date emitted_;
  std::int32_t doc_nro_ = 0;
  std::int32_t doc_acreed_ = 0;
  std::int16_t doc_status_ = 0;

  std::int16_t listed_line_ = 0;
  std::string list_tip_ = std::string(kTypeWidth, ' ');
  std::int32_t list_nro_ = 0;
  std::int32_t list_acreed_ = 0;

  std::string line_tip_ = std::string(kTypeWidth, ' ');
  std::int32_t line_nro_ = 0;
  std::int32_t line_acreed_ = 0;
  Date log_date_;
  std::int16_t line_number_ = 0;
  double product_code_ = 0;
  double quantity_ = 0;

  std::string description_ = std::string(kDescriptionWidth, ' ');

  // Each statement's result columns in order, as one list of typed targets
  // that both binds them and reads them.
  const data::Targets document_columns_{
      {doc_tip_, kTypeWidth}, emitted_, doc_nro_, doc_acreed_, doc_status_};
  const data::Targets listed_line_columns_{
      listed_line_, {list_tip_, kTypeWidth}, list_nro_, list_acreed_};
  const data::Targets line_columns_{
      {line_tip_, kTypeWidth}, line_nro_, line_acreed_, log_date_, line_number_,
      product_code_,           quantity_};
  const data::Targets product_columns_{{description_, kDescriptionWidth}};
};

}  // namespace

bool typeQualifies(std::string_view type) {
  const std::string_view two = type.substr(0, 2);
  return two == "FC" || two == "NC" || two == "ND" || type.substr(0, 4) == "REMI";
}

Date repairStartDate() { return dateFromText("DMY", "01/07/25"); }

long afixCdl1(const RunOptions& options) {
  // The settings first: a settings file that is refused stops the run
  // before anything depends on it.
  withErrorHandler(loadProgramSettings);
  applyEnvironment();
  // Once per process: a caller of the suite has connected already, and then
  // this finds the connection made.
  data::connectDefaultStore();
  RepairList list(options);
  long count = 0;
  try {
    count = LogDateRepair(data::defaultHandle(), options, list).run();
    if (options.before_commit) options.before_commit();
  } catch (...) {
    // Nothing of a run that did not reach its end is committed, whatever
    // stopped it: a fatal database stop (which has ended the layer
    // already), Esc in the error handler, a list that could not be made or
    // written (so that a later run finds those repairs again), or any other
    // failure. The layer is ended here, so that the changes cannot stay
    // pending for a later EP0 of the process to half-commit; the
    // half-filled list goes too, and the list's files, never placed, with
    // `list`.
    data::endDataAccess();
    worktable::WorkSession::global().use();
    throw;
  }
  if (options.dry_run) {
    // Everything rolled back: the database is as before the run, and the
    // list shows what the run would have repaired.
    data::endDataAccess();
  } else {
    // A commit that fails throws kex::FatalStop, and the list, which would
    // name repairs that never happened, is never placed.
    data::endOfRun();
  }
  list.place();
  return count;
}

}  // namespace kex::repair
