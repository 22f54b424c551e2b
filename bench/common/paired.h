// How every benchmark of bench/ measures, so that its verdict is the same on
// every run of a machine whose speed drifts: the variants run by turns, one
// round after another (the order turned round by one each round), the ratio
// of two variants is taken within each round, and the median of those ratios
// is what a goal is judged by; their range is printed beside it.
//
// A variant whose memory matters runs in a fresh process (this program
// started again by its own path), so that the peak resident size it reports
// is its own and never the parent's.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kex::bench {

// One measure of one variant.
struct Sample {
  double seconds = 0;
  long peak_kib = 0;   // the process's peak resident size (VmHWM); 0 when not measured
  long start_kib = 0;  // its resident size when the work began
  long result = 0;     // what the work returned (rows, lines repaired...)
  // The peak the work itself added to the process.
  long addedKib() const { return peak_kib - start_kib; }
};

// Ratios taken one per round.
struct Ratios {
  std::vector<double> values;
  double median() const;
  double low() const;
  double high() const;
};

// The rounds of a benchmark: "--pairs N" on the command line (removed from
// argv) sets how many, at least 5.
int takePairs(int& argc, char** argv);

// Times `work` in this process; `work` returns its result.
Sample timed(const std::function<long()>& work);

// Variants run in a fresh process: a benchmark names them with
// childVariant() before anything else in main, and main's first statement is
//   if (const int rc = kex::bench::runChildIfAsked(argc, argv); rc >= 0) return rc;
using ChildWork = std::function<long(const std::vector<std::string>& args)>;
void childVariant(const std::string& name, ChildWork work);
int runChildIfAsked(int argc, char** argv);
// Runs the named variant in a fresh process with `args`; throws when it fails.
Sample inFreshProcess(const std::string& name, const std::vector<std::string>& args = {});

// Variants measured by turns.
class Rounds {
 public:
  // `measure` runs the variant once and returns its sample.
  void add(const std::string& name, std::function<Sample()> measure);
  // Runs `count` rounds, each variant once in each.
  void run(int count);

  const std::vector<Sample>& samples(const std::string& name) const;
  // The median of a variant's samples.
  double medianSeconds(const std::string& name) const;
  long medianPeakKib(const std::string& name) const;
  // Per round: the time of `over` divided by that of `under`.
  Ratios timeRatio(const std::string& over, const std::string& under) const;
  // Per round: the peak resident size of `over` over that of `under`.
  Ratios memoryRatio(const std::string& over, const std::string& under) const;

 private:
  std::vector<std::string> order_;
  std::map<std::string, std::function<Sample()>> measure_;
  std::map<std::string, std::vector<Sample>> samples_;
};

// "  NAME: median 1.18 (1.05 to 1.30 over 5 pairs)"
void printRatio(const std::string& what, const Ratios& ratios);
// The same, with the goal and its verdict: "..., goal at most 1.30: met".
// Returns whether the goal is met.
bool printGoal(const std::string& what, const Ratios& ratios, double at_most);
bool printGoalAtLeast(const std::string& what, const Ratios& ratios, double at_least);

// The benchmark's own folder of scratch files under the system's temporary
// folder, created with its parents; removed by the destructor unless
// KEX_BENCH_KEEP is set.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kex::bench
