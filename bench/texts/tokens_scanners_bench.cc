// Speed of the XML text scanners and the tokenizer on large texts.
//
// 1. gettoken + getValue pulling the last of n elements out of XML texts of
//    1 MB and 10 MB, in the attribute form and in the plain form (where the
//    attribute form is searched in vain first). The cost should grow with
//    the text: the 10 MB / 1 MB ratio near 10 (goal below 15). Baseline: a
//    raw loop that finds the n-th start tag with std::string_view::find.
// 2. The tokenizer over a 10 MB text against a plain loop that splits the
//    same text at the same separators into the same token strings (goal:
//    within 2 times).
//
// Each figure is the best of several runs. Run a release build:
//   cmake --preset release && cmake --build --preset release --target bench_tokens_scanners
//   build/release/bench/util/bench_tokens_scanners
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "texts/string_tokenizer.h"
#include "texts/xml_scanners.h"

namespace {

using Clock = std::chrono::steady_clock;

double bestSeconds(int runs, const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// An XML text of about `bytes` bytes of <Item> elements; returns their count.
std::string xmlText(std::size_t bytes, bool attributes, long& count) {
  std::string x = "<?xml version=\"1.0\"?><Root>";
  count = 0;
  char buf[128];
  while (x.size() < bytes) {
    ++count;
    const int n =
        attributes ? std::snprintf(buf, sizeof buf,
                                   "<Item id=\"%ld\"><Nro>%ld</Nro><Txt>valor %ld</Txt></Item>",
                                   count, count, count)
                   : std::snprintf(buf, sizeof buf,
                                   "<Item><Nro>%ld</Nro><Txt>valor %ld</Txt></Item>", count, count);
    x.append(buf, static_cast<std::size_t>(n));
  }
  x += "</Root>";
  return x;
}

volatile std::size_t g_sink;

struct XmlFigure {
  double scanner, raw;
};

XmlFigure pullLast(std::size_t bytes, bool attributes) {
  long n = 0;
  const std::string x = xmlText(bytes, attributes, n);
  const std::string expected = "<Nro>" + std::to_string(n) + "</Nro>";
  XmlFigure f{};
  f.scanner = bestSeconds(5, [&] {
    const std::string value = kex::util::getValue(kex::util::gettoken(x, "Item", n));
    if (value.find(expected) == std::string::npos) std::abort();
    g_sink = value.size();
  });
  const std::string_view tag = attributes ? "<Item " : "<Item>";
  f.raw = bestSeconds(5, [&] {
    const std::string_view v(x);
    std::size_t pos = v.find(tag);
    for (long k = 1; k < n; ++k) pos = v.find(tag, pos + 1);
    g_sink = pos;
  });
  return f;
}

std::string tokenText(std::size_t bytes) {
  std::string t;
  t.reserve(bytes + 64);
  unsigned seed = 12345;
  static constexpr std::array<char, 3> kSeps = {',', ';', '|'};
  while (t.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    const unsigned len = 1 + (seed >> 16) % 12;
    for (unsigned i = 0; i < len; ++i) t += static_cast<char>('a' + (seed >> (i % 16)) % 26);
    t += kSeps[(seed >> 8) % 3];
    if ((seed >> 4) % 7 == 0) t += kSeps[(seed >> 12) % 3];  // runs of separators
  }
  return t;
}

}  // namespace

int main() {
  std::printf("XML scanners: gettoken + getValue of the last of n elements\n");
  for (const bool attributes : {true, false}) {
    const XmlFigure one = pullLast(1u << 20, attributes);
    const XmlFigure ten = pullLast(10u << 20, attributes);
    std::printf("  %-10s  1 MB %8.3f ms (raw find loop %7.3f ms, x%.2f)\n",
                attributes ? "attribute" : "plain", one.scanner * 1e3, one.raw * 1e3,
                one.scanner / one.raw);
    std::printf("  %-10s 10 MB %8.3f ms (raw find loop %7.3f ms, x%.2f)\n", "", ten.scanner * 1e3,
                ten.raw * 1e3, ten.scanner / ten.raw);
    std::printf("  %-10s ratio 10 MB / 1 MB = %.2f (goal below 15)\n", "",
                ten.scanner / one.scanner);
  }

  const std::string text = tokenText(10u << 20);
  const std::string seps = ",;|";
  std::size_t tokens_a = 0, bytes_a = 0, tokens_b = 0, bytes_b = 0;
  const double tokenizer = bestSeconds(5, [&] {
    kex::util::StringTokenizer t(text, seps);
    tokens_a = bytes_a = 0;
    while (t.nextToken() != kex::util::StringTokenizer::kNoToken) {
      ++tokens_a;
      bytes_a += t.sToken().size();
    }
  });
  const double plain = bestSeconds(5, [&] {
    std::array<bool, 256> is_sep{};
    for (const char c : seps) is_sep[static_cast<unsigned char>(c)] = true;
    tokens_b = bytes_b = 0;
    std::string token;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || is_sep[static_cast<unsigned char>(text[i])]) {
        if (i > begin) {
          token.assign(text, begin, i - begin);
          ++tokens_b;
          bytes_b += token.size();
        }
        begin = i + 1;
      }
    }
  });
  if (tokens_a != tokens_b || bytes_a != bytes_b) {
    std::printf("tokenizer and plain split disagree: %zu/%zu tokens\n", tokens_a, tokens_b);
    return 1;
  }
  std::printf("Tokenizer over %.1f MB, %zu tokens\n", static_cast<double>(text.size()) / (1 << 20),
              tokens_a);
  std::printf("  tokenizer %8.3f ms, plain split loop %8.3f ms, ratio %.2f (goal within 2)\n",
              tokenizer * 1e3, plain * 1e3, tokenizer / plain);
  return 0;
}
