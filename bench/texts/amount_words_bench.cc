// xLetra over 1,000,000 amounts against writing the same amounts as digits
// with snprintf, both into a reused buffer, in the same run.
//   bench_amount_words [--pairs P]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "paired.h"
#include "texts/amount_words.h"

namespace {

constexpr std::size_t kAmounts = 1'000'000;

// Amounts in cents over every group size, so that each group's words show.
const std::vector<double>& amounts() {
  static const std::vector<double> all = [] {
    std::vector<double> v;
    v.reserve(kAmounts);
    std::mt19937_64 rng(20250701);
    for (std::size_t i = 0; i < kAmounts; ++i) {
      const int digits = static_cast<int>(rng() % 15) + 1;
      std::uint64_t limit = 1;
      for (int k = 0; k < digits; ++k) limit *= 10;
      v.push_back(static_cast<double>(rng() % limit) + static_cast<double>(rng() % 100) / 100);
    }
    return v;
  }();
  return all;
}

// Each form over all the amounts; returns the bytes written, so that the
// work is kept.
long snprintfDigits() {
  char buf[64];
  std::size_t bytes = 0;
  for (const double a : amounts()) {
    bytes += static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "%.2f", a));
    benchmark::DoNotOptimize(buf);
  }
  return static_cast<long>(bytes);
}

long xLetraIntoBuffer() {
  std::string out;
  out.reserve(256);
  std::size_t bytes = 0;
  for (const double a : amounts()) {
    kex::amountInWords(a, kex::LetterCase::kLower, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  return static_cast<long>(bytes);
}

long xLetraNewString() {
  std::size_t bytes = 0;
  for (const double a : amounts()) bytes += kex::xLetra(a).size();
  return static_cast<long>(bytes);
}

}  // namespace

// The three forms by turns, round after round; each xLetra form's time over
// the snprintf baseline of its round, the median printed.
int main(int argc, char** argv) {
  const int pairs = kex::bench::takePairs(argc, argv);
  amounts();
  kex::bench::Rounds rounds;
  rounds.add("snprintf", [] { return kex::bench::timed(snprintfDigits); });
  rounds.add("xLetra", [] { return kex::bench::timed(xLetraIntoBuffer); });
  rounds.add("xLetra new string", [] { return kex::bench::timed(xLetraNewString); });
  rounds.run(pairs);
  std::printf(
      "%zu amounts, medians: snprintf digits %.1f ms, xLetra into a buffer %.1f ms, "
      "xLetra as a new string %.1f ms\n",
      kAmounts, rounds.medianSeconds("snprintf") * 1e3, rounds.medianSeconds("xLetra") * 1e3,
      rounds.medianSeconds("xLetra new string") * 1e3);
  kex::bench::printRatio("xLetra into a buffer / snprintf digits",
                         rounds.timeRatio("xLetra", "snprintf"));
  kex::bench::printRatio("xLetra as a new string / snprintf digits",
                         rounds.timeRatio("xLetra new string", "snprintf"));
  return 0;
}
