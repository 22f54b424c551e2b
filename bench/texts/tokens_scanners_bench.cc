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
#include <memory>
#include <string>

#include "paired.h"
#include "texts/string_tokenizer.h"
#include "texts/xml_scanners.h"

namespace {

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

// The scanner pulling the last of the n elements of an XML text of about
// `bytes` bytes, and a raw find loop reaching the same element.
void addPullLast(kex::bench::Rounds& rounds, const std::string& name, std::size_t bytes,
                 bool attributes) {
  auto n = std::make_shared<long>(0);
  const auto x = std::make_shared<const std::string>(xmlText(bytes, attributes, *n));
  const std::string expected = "<Nro>" + std::to_string(*n) + "</Nro>";
  rounds.add(name, [=] {
    return kex::bench::timed([&] {
      const std::string value = kex::util::getValue(kex::util::gettoken(*x, "Item", *n));
      if (value.find(expected) == std::string::npos) std::abort();
      g_sink = value.size();
      return 0L;
    });
  });
  const std::string_view tag = attributes ? "<Item " : "<Item>";
  rounds.add(name + " raw", [=] {
    return kex::bench::timed([&] {
      const std::string_view v(*x);
      std::size_t pos = v.find(tag);
      for (long k = 1; k < *n; ++k) pos = v.find(tag, pos + 1);
      g_sink = pos;
      return 0L;
    });
  });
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

int main(int argc, char** argv) {
  const int pairs = kex::bench::takePairs(argc, argv);
  std::printf("XML scanners: gettoken + getValue of the last of n elements (medians)\n");
  for (const bool attributes : {true, false}) {
    kex::bench::Rounds rounds;
    addPullLast(rounds, "1 MB", 1u << 20, attributes);
    addPullLast(rounds, "10 MB", 10u << 20, attributes);
    rounds.run(pairs);
    const char* kind = attributes ? "attribute" : "plain";
    for (const char* size : {"1 MB", "10 MB"}) {
      const std::string raw = std::string(size) + " raw";
      std::printf("  %-10s %5s %8.3f ms (raw find loop %7.3f ms)\n", kind, size,
                  rounds.medianSeconds(size) * 1e3, rounds.medianSeconds(raw) * 1e3);
      kex::bench::printRatio(std::string(kind) + " " + size + " scanner / raw find loop",
                             rounds.timeRatio(size, raw));
    }
    kex::bench::printGoal(std::string(kind) + " scanner 10 MB / 1 MB",
                          rounds.timeRatio("10 MB", "1 MB"), 15);
  }

  const std::string text = tokenText(10u << 20);
  const std::string seps = ",;|";
  std::size_t tokens_a = 0, bytes_a = 0, tokens_b = 0, bytes_b = 0;
  kex::bench::Rounds rounds;
  rounds.add("tokenizer", [&] {
    return kex::bench::timed([&] {
      kex::util::StringTokenizer t(text, seps);
      tokens_a = bytes_a = 0;
      while (t.nextToken() != kex::util::StringTokenizer::kNoToken) {
        ++tokens_a;
        bytes_a += t.sToken().size();
      }
      return 0L;
    });
  });
  rounds.add("split", [&] {
    return kex::bench::timed([&] {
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
      return 0L;
    });
  });
  rounds.run(pairs);
  if (tokens_a != tokens_b || bytes_a != bytes_b) {
    std::printf("tokenizer and plain split disagree: %zu/%zu tokens\n", tokens_a, tokens_b);
    return 1;
  }
  std::printf(
      "Tokenizer over %.1f MB, %zu tokens: tokenizer %8.3f ms, plain split loop %8.3f ms "
      "(medians)\n",
      static_cast<double>(text.size()) / (1 << 20), tokens_a,
      rounds.medianSeconds("tokenizer") * 1e3, rounds.medianSeconds("split") * 1e3);
  kex::bench::printGoal("tokenizer / plain split loop", rounds.timeRatio("tokenizer", "split"), 2);
  return 0;
}
