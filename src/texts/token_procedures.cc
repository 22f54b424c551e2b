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
#include "texts/kex_range.h"
#include "texts/string_tokenizer.h"
#include "texts/xml_scanners.h"

namespace {

using kex::Value;
using kex::util::KexRange;
using kex::util::StringTokenizer;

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
  if (!v.isNumber() || std::isnan(v.number())) return 0;
  const double n = std::trunc(v.number());
  return n > 1e15 ? 1000000000000000L : (n < -1e15 ? -1000000000000000L : static_cast<long>(n));
}

}  // namespace

KEX_PROCEDURE(tokenizer, "text C, [separators C] -> O",
              "A tokenizer over the text, which splits it at each separator character (the tab "
              "when left out).") {
  auto t = std::make_shared<StringTokenizer>();
  t->init(args[0], args[1]);
  return Value(kex::ObjectRef(t));
}

KEX_PROCEDURE(parseNumbers, "tokenizer O", "Makes the tokenizer return numbers as number tokens.") {
  tokenizerArg(args, "parseNumbers").parseNumbers();
  return Value();
}

KEX_PROCEDURE(returnSeparators, "tokenizer O", "Makes the tokenizer return separators as tokens.") {
  tokenizerArg(args, "returnSeparators").returnSeparators();
  return Value();
}

KEX_PROCEDURE(nextToken, "tokenizer O -> N",
              "Moves the tokenizer to its next token: 1 a text, 2 a number, -1 none.") {
  return Value(tokenizerArg(args, "nextToken").nextToken());
}
KEX_PROCEDURE(hasMoreTokens, "tokenizer O -> L", "True when the tokenizer has another token.") {
  return Value(tokenizerArg(args, "hasMoreTokens").hasMoreTokens());
}
KEX_PROCEDURE(sToken, "tokenizer O -> C", "The text of the tokenizer's current token.") {
  return Value(tokenizerArg(args, "sToken").sToken());
}
KEX_PROCEDURE(nToken, "tokenizer O -> N", "The number of the tokenizer's current token.") {
  return Value(tokenizerArg(args, "nToken").nToken());
}

KEX_PROCEDURE(xtoken, "text C, [separators C], [n N] -> C",
              "The n-th token of the text (separated by tabs when no separators are given), or the "
              "empty text.") {
  const std::string_view seps = args[1].isText() ? std::string_view(args[1].text()) : "\t";
  const double n = args[2].isNumber() ? args[2].number() : 0;
  return Value(kex::util::xtoken(args[0].text(), seps, n));
}

KEX_PROCEDURE(parseRange, "code X, [kind C], [text C] -> O",
              "A range of values from a selection text such as 1-5,8, of numbers for kind N; an "
              "empty code means no restriction.") {
  return Value(kex::ObjectRef(std::make_shared<KexRange>(args[0], args[1], args[2])));
}

KEX_PROCEDURE(rangeValid, "range O -> L", "False when the range's selection text was not valid.") {
  return Value(rangeArg(args, "rangeValid").isValid());
}
KEX_PROCEDURE(rangeElement, "range O, value X -> L",
              "True when the value lies in one of the range's intervals.") {
  return Value(rangeArg(args, "rangeElement").isElement(args[1]));
}

KEX_PROCEDURE(gettoken, "text C, name C, [n N] -> C",
              "The n-th element of that name in the XML text, start tag through end tag.") {
  return Value(kex::util::gettoken(args[0].text(), args[1].text(), countArg(args[2])));
}

KEX_PROCEDURE(
    getValue, "element C -> C",
    "The content of an XML element: what lies between its start tag and its last end tag.") {
  return Value(kex::util::getValue(args[0].text()));
}

KEX_PROCEDURE(getEnvToken, "text C, fragment C, name C, [level N] -> C",
              "The element of that name that encloses the first occurrence of the fragment (level "
              "1 the innermost).") {
  return Value(
      kex::util::getEnvToken(args[0].text(), args[1].text(), args[2].text(), countArg(args[3])));
}

KEX_PROCEDURE(getOutToken, "text C, fragment C, [count N] -> C",
              "The element closed by the count-th end tag at or after the first occurrence of the "
              "fragment.") {
  return Value(kex::util::getOutToken(args[0].text(), args[1].text(), countArg(args[2])));
}

KEX_PROCEDURE(getNextToken, "text C, fragment C, [n N], name C -> C",
              "The element of that name around the n-th occurrence of the fragment.") {
  return Value(
      kex::util::getNextToken(args[0].text(), args[1].text(), countArg(args[2]), args[3].text()));
}

KEX_PROCEDURE(getInToken, "text C, key C -> C",
              "The value between double quotes after the first occurrence of the key (which "
              "includes the =).") {
  return Value(kex::util::getInToken(args[0].text(), args[1].text()));
}

KEX_PROCEDURE(getDepth, "text C, name C -> N",
              "One more than the number of times the element of that name opens in the text.") {
  return Value(kex::util::getDepth(args[0].text(), args[1].text()));
}
