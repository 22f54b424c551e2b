// The procedures of the tokenizer, the range and the XML text scanners.
//
//   t = tokenizer "12,x" ","        r = parseRange "P" "N" "1-5,8"
//   parseNumbers t                  ? rangeElement r 3
//   ? nextToken t                   e = gettoken x "Fecha" 1
//   ? nToken t                      ? getValue e
//
// Texts given as another kind count as the empty text; counts and levels
// that are not numbers count as left out.
#include <cmath>
#include <string>

#include "base/error.h"
#include "runtime/registry.h"
#include "util/kex_range.h"
#include "util/string_tokenizer.h"
#include "util/xml_scanners.h"

namespace {

using kex::Value;
using kex::util::KexRange;
using kex::util::StringTokenizer;

// Returns a reference into the object that the argument refers to, not a copy, so a mode or
// position changed through it is still there at the next call on the same tokenizer. Another kind
// of value or object throws, with the procedure's name in front of the message.
StringTokenizer& tokenizerArg(const kex::Args& args, std::string_view procedure) {
  if (auto t = args[0].as<StringTokenizer>()) return *t;
  throw kex::Error(kex::ErrorKind::kArgument,
                   std::string(procedure) + ": the argument is not a tokenizer");
}

KexRange& rangeArg(const kex::Args& args, std::string_view procedure) {
  if (auto r = args[0].as<KexRange>()) return *r;
  throw kex::Error(kex::ErrorKind::kArgument,
                   std::string(procedure) + ": the argument is not a range");
}

// A count argument as a whole number; left out or not a number: 0.
long countArg(const Value& v) {
  // NaN has to be caught here: it would fail both comparisons below and reach the cast.
  if (!v.isNumber() || std::isnan(v.number())) return 0;
  const double n = std::trunc(v.number());
  // Converting a double outside the range of long is undefined, so large values are held at 1e15
  // either way. 2.9 gives 2, -2.9 gives -2 and 1e20 gives 1000000000000000.
  return n > 1e15 ? 1000000000000000L : (n < -1e15 ? -1000000000000000L : static_cast<long>(n));
}

}  // namespace

KEX_PROCEDURE(tokenizer) {
  auto t = std::make_shared<StringTokenizer>();
  t->init(args[0], args[1]);
  return Value(kex::ObjectRef(t));
}

KEX_PROCEDURE(parseNumbers) {
  tokenizerArg(args, "parseNumbers").parseNumbers();
  return Value();
}

KEX_PROCEDURE(returnSeparators) {
  tokenizerArg(args, "returnSeparators").returnSeparators();
  return Value();
}

KEX_PROCEDURE(nextToken) { return Value(tokenizerArg(args, "nextToken").nextToken()); }
KEX_PROCEDURE(hasMoreTokens) { return Value(tokenizerArg(args, "hasMoreTokens").hasMoreTokens()); }
KEX_PROCEDURE(sToken) { return Value(tokenizerArg(args, "sToken").sToken()); }
KEX_PROCEDURE(nToken) { return Value(tokenizerArg(args, "nToken").nToken()); }

KEX_PROCEDURE(xtoken) {
  const std::string_view seps = args[1].isText() ? std::string_view(args[1].text()) : "\t";
  const double n = args[2].isNumber() ? args[2].number() : 0;
  return Value(kex::util::xtoken(args[0].text(), seps, n));
}

KEX_PROCEDURE(parseRange) {
  return Value(kex::ObjectRef(std::make_shared<KexRange>(args[0], args[1], args[2])));
}

KEX_PROCEDURE(rangeValid) { return Value(rangeArg(args, "rangeValid").isValid()); }
KEX_PROCEDURE(rangeElement) { return Value(rangeArg(args, "rangeElement").isElement(args[1])); }

KEX_PROCEDURE(gettoken) {
  return Value(kex::util::gettoken(args[0].text(), args[1].text(), countArg(args[2])));
}

KEX_PROCEDURE(getValue) { return Value(kex::util::getValue(args[0].text())); }

KEX_PROCEDURE(getEnvToken) {
  return Value(
      kex::util::getEnvToken(args[0].text(), args[1].text(), args[2].text(), countArg(args[3])));
}

KEX_PROCEDURE(getOutToken) {
  return Value(kex::util::getOutToken(args[0].text(), args[1].text(), countArg(args[2])));
}

KEX_PROCEDURE(getNextToken) {
  return Value(
      kex::util::getNextToken(args[0].text(), args[1].text(), countArg(args[2]), args[3].text()));
}

KEX_PROCEDURE(getInToken) { return Value(kex::util::getInToken(args[0].text(), args[1].text())); }

KEX_PROCEDURE(getDepth) { return Value(kex::util::getDepth(args[0].text(), args[1].text())); }
