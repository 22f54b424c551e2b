// xLetra over 1,000,000 amounts against writing the same amounts as digits
// with snprintf, both into a reused buffer, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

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

void BM_SnprintfDigits(benchmark::State& state) {
  const auto& v = amounts();
  char buf[64];
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const double a : v) {
      bytes += static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "%.2f", a));
      benchmark::DoNotOptimize(buf);
    }
  }
  state.counters["amounts/s"] = benchmark::Counter(static_cast<double>(v.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  benchmark::DoNotOptimize(bytes);
}

void BM_XLetra(benchmark::State& state) {
  const auto& v = amounts();
  std::string out;
  out.reserve(256);
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const double a : v) {
      kex::amountInWords(a, kex::LetterCase::kLower, out);
      bytes += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["amounts/s"] = benchmark::Counter(static_cast<double>(v.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  benchmark::DoNotOptimize(bytes);
}

void BM_XLetraNewString(benchmark::State& state) {
  const auto& v = amounts();
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const double a : v) bytes += kex::xLetra(a).size();
  }
  state.counters["amounts/s"] = benchmark::Counter(static_cast<double>(v.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  benchmark::DoNotOptimize(bytes);
}

BENCHMARK(BM_SnprintfDigits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XLetra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XLetraNewString)->Unit(benchmark::kMillisecond);

// Prints each xLetra form's time over the snprintf baseline of this run
// (per aggregate when the runs are repeated: mean over mean, median over
// median).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string& aggregate = r.aggregate_name;
      if (!aggregate.empty() && aggregate != "mean" && aggregate != "median") continue;
      const std::string name = r.benchmark_name();
      const double t = r.GetAdjustedRealTime();
      if (name.find("Snprintf") != std::string::npos) {
        baseline_[aggregate] = t;
      } else if (const auto it = baseline_.find(aggregate); it != baseline_.end()) {
        std::printf("ratio %s / snprintf digits: %.2f\n", name.c_str(), t / it->second);
      }
    }
  }

 private:
  std::map<std::string, double> baseline_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
