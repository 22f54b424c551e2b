// The tokenizer over any text and separators, with numbers and returned
// separators switched on by the first byte; also xtoken.
#include <cstdlib>

#include "scanner_fuzz_input.h"
#include "texts/string_tokenizer.h"

// Takes a flag byte, a length-prefixed separator set and the remaining text from the input, then
// drains a tokenizer over them, aborting when hasMoreTokens() and nextToken() disagree, a token
// kind is unknown or the tokens outgrow the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kex::fuzz::ScannerInput in(data, size);
  const std::uint8_t flags = in.byte();
  const std::string_view seps = in.text();
  const std::string_view text = in.rest();
  kex::util::StringTokenizer t(text, seps);
  if (flags & 1) t.parseNumbers();
  if (flags & 2) t.returnSeparators();
  std::size_t tokens = 0;
  for (;;) {
    const bool more = t.hasMoreTokens();
    const int kind = t.nextToken();
    if (more != (kind != kex::util::StringTokenizer::kNoToken)) std::abort();
    if (kind == kex::util::StringTokenizer::kNoToken) break;
    if (kind != kex::util::StringTokenizer::kTextToken &&
        kind != kex::util::StringTokenizer::kNumberToken)
      std::abort();
    // The token count also bounds the loop: a tokenizer that stopped advancing aborts here instead
    // of hanging.
    if (t.sToken().size() > text.size() || ++tokens > text.size()) std::abort();
  }
  (void)kex::util::xtoken(text, seps, static_cast<double>(flags >> 2));
  return 0;
}
