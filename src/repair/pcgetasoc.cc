#include "repair/pcgetasoc.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "data/data_access.h"
#include "repair/statements.h"
#include "runtime/cancel_poll.h"
#include "runtime/help.h"

namespace kex::repair {
namespace {

using data::kStatusEndOfData;

constexpr int kTypeWidth = kDocumentTypeWidth;

std::int32_t wholeNumber(const Value& v) {
  const double n = v.number();
  if (!std::isfinite(n) || n > INT32_MAX || n < INT32_MIN) return 0;
  return static_cast<std::int32_t>(n);
}

// P36302: the document's reference and status, written into the results
// only when the document exists with a status of 0 or more. Only its first
// row counts.
void lookUpDocument(int conn, std::string_view type, std::int32_t number, std::int32_t supplier,
                    Value& asoc_type, Value& asoc_number, Value& status, bool& cancelled) {
  // Receiving buffers: texts blank, numbers 0.
  std::int32_t r_acreed = 0, r_nro = 0, r_afc_nr = 0;
  std::string r_tip(kTypeWidth, ' '), r_afc_ti(kTypeWidth, ' ');
  std::int16_t r_statu = 0;

  const data::Targets columns{r_acreed, r_nro, {r_tip, kTypeWidth}, r_statu, {r_afc_ti, kTypeWidth},
                              r_afc_nr};

  int doc = -1;
  declareOnce(conn, kAsocOwner, "P36302", 0, sql::kAsocDocument, doc, [&](int h) {
    data::bindColumns(h, columns);
    bindDocumentKey(h, 1);
  });
  setDocumentKey(doc, 1, type, number, supplier);
  const int found = data::fetchFirst(doc);
  data::getColumns(doc, columns);
  if (found != kStatusEndOfData) {
    if (r_statu >= 0) {
      asoc_type = Value(r_afc_ti);
      asoc_number = Value(r_afc_nr);
      status = Value(r_statu);
    }
    cancelPoll(kCancelQuestion, kCancelNotice, cancelled);
  }
  data::markClosable(doc);
}

// P36303: the purchase order's status, whatever its value, when the order
// exists.
void lookUpOrderStatus(int conn, std::string_view order_type, std::int32_t order_number,
                       std::int32_t supplier, Value& status, bool& cancelled) {
  std::int32_t r_acreed = 0, r_nro = 0;
  std::string r_tip(kTypeWidth, ' ');
  std::int16_t r_statu = 0;

  const data::Targets columns{r_acreed, r_nro, {r_tip, kTypeWidth}, r_statu};

  int order = -1;
  declareOnce(conn, kAsocOwner, "P36303", 0, sql::kAsocOrder, order, [&](int h) {
    data::bindColumns(h, columns);
    bindDocumentKey(h, 1);
  });
  setDocumentKey(order, 1, order_type, order_number, supplier);
  const int found = data::fetchFirst(order);
  data::getColumns(order, columns);
  if (found != kStatusEndOfData) {
    status = Value(r_statu);
    cancelPoll(kCancelQuestion, kCancelNotice, cancelled);
  }
  data::markClosable(order);
}

}  // namespace

void pcGetAsoc(const Value& type, const Value& number, const Value& supplier, Value& asoc_type,
               Value& asoc_number, Value& status) {
  // F1 during the procedure opens its own topic.
  HelpTopicScope help("PcGetAsoc");
  const int conn = data::defaultHandle();
  const std::int32_t acreed = wholeNumber(supplier);
  // Yes to the first poll's question spares the second one; the answer is
  // not passed on.
  bool cancelled = false;
  lookUpDocument(conn, type.isText() ? std::string_view(type.text()) : std::string_view(),
                 wholeNumber(number), acreed, asoc_type, asoc_number, status, cancelled);
  // The associated type as it now stands: the document's, or the caller's
  // when nothing was returned.
  const std::string now_type = asoc_type.isText() ? asoc_type.text() : std::string();
  if (now_type.substr(0, 4) == "ORDC")
    lookUpOrderStatus(conn, now_type, wholeNumber(asoc_number), acreed, status, cancelled);
}

}  // namespace kex::repair
