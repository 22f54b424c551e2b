/*
 * Measures competing variants of the same work and reports the ratios between them. Named
 * measurements added to Rounds run by turns, and each gives a Sample, taken in the current process
 * by timed() or in a new one by inFreshProcess(). For the latter the program executes itself
 * again, so main must call childVariant() before runChildIfAsked(), and must end when that returns
 * 0 or more. The child sends its sample back through a pipe as one line of text.
 */
#include "paired.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kex::bench {
namespace {

constexpr int kLeastPairs = 5;
constexpr const char* kChildFlag = "--kex-bench-child";

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A field of /proc/self/status in KiB ("VmHWM:", "VmRSS:").
long statusKib(const char* field) {
  // The field name carries its colon, so a longer name with the same beginning does not match.
  // atol skips the blanks and stops at the unit: "VmRSS:   5120 kB" gives 5120. A missing field
  // gives 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length);
  }
  return 0;
}

std::map<std::string, ChildWork>& childVariants() {
  static std::map<std::string, ChildWork> variants;
  return variants;
}

// Takes a copy, since sorting would destroy the caller's order by rounds. An even count averages
// the middle two: {3, 1, 2, 10} gives (2 + 3) / 2 = 2.5.
double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t mid = v.size() / 2;
  return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

std::string describe(const std::string& what, const Ratios& r) {
  char text[256];
  std::snprintf(text, sizeof text, "  %s: median %.2f (%.2f to %.2f over %zu pairs)", what.c_str(),
                r.median(), r.low(), r.high(), r.values.size());
  return text;
}

}  // namespace

double Ratios::median() const { return medianOf(values); }
double Ratios::low() const {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}
double Ratios::high() const {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// For PROGRAM --pairs 9 200, argc drops from 4 to 2 and argv[1] becomes "200". A number below
// kLeastPairs, or a word that is no number, gives kLeastPairs.
int takePairs(int& argc, char** argv) {
  int pairs = kLeastPairs;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pairs") != 0) continue;
    if (i + 1 < argc) pairs = std::max(kLeastPairs, std::atoi(argv[i + 1]));
    const int taken = i + 1 < argc ? 2 : 1;
    for (int j = i; j + taken <= argc; ++j) argv[j] = argv[j + taken];
    argc -= taken;
    break;
  }
  return pairs;
}

Sample timed(const std::function<long()>& work) {
  Sample s;
  const auto start = Clock::now();
  s.result = work();
  s.seconds = secondsSince(start);
  return s;
}

void childVariant(const std::string& name, ChildWork work) {
  childVariants()[name] = std::move(work);
}

// The child's side: argv is PROGRAM --kex-bench-child NAME FD ARGS...; the
// sample goes back through FD as one line of text.
int runChildIfAsked(int argc, char** argv) {
  // -1 tells main that this is an ordinary run; the other results are exit codes for the child.
  if (argc < 4 || std::strcmp(argv[1], kChildFlag) != 0) return -1;
  const auto found = childVariants().find(argv[2]);
  if (found == childVariants().end()) {
    std::fprintf(stderr, "no variant %s\n", argv[2]);
    return 2;
  }
  const int fd = std::atoi(argv[3]);
  const std::vector<std::string> args(argv + 4, argv + argc);
  Sample s;
  // The baseline is read before the work because the peak read afterwards covers the whole life of
  // the process, start-up included.
  s.start_kib = statusKib("VmRSS:");
  try {
    const auto start = Clock::now();
    s.result = found->second(args);
    s.seconds = secondsSince(start);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "variant %s failed: %s\n", argv[2], e.what());
    return 1;
  }
  s.peak_kib = statusKib("VmHWM:");
  char line[128];
  const int n = std::snprintf(line, sizeof line, "%.9f %ld %ld %ld\n", s.seconds, s.peak_kib,
                              s.start_kib, s.result);
  return ::write(fd, line, static_cast<std::size_t>(n)) == n ? 0 : 1;
}

Sample inFreshProcess(const std::string& name, const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe: " + std::string(strerror(errno)));
  const std::string fd = std::to_string(fds[1]);
  std::vector<const char*> argv = {"/proc/self/exe", kChildFlag, name.c_str(), fd.c_str()};
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  // Empties the stdio buffers before the fork, so that text printed so far comes out ahead of
  // anything the child writes.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork: " + std::string(strerror(errno)));
  if (pid == 0) {
    // The write end stays open across exec; the read end closes.
    ::fcntl(fds[1], F_SETFD, 0);
    ::execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  ::close(fds[1]);
  std::string reply;
  char buffer[128];
  // End of file arrives only when no process holds the write end any more, which is why the parent
  // has closed its copy; otherwise this loop would never finish.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Sample s;
  // The fields are read in the order in which runChildIfAsked() prints them. A child killed by a
  // signal, or whose exec failed (127), also ends here.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(reply.c_str(), "%lf %ld %ld %ld", &s.seconds, &s.peak_kib, &s.start_kib,
                  &s.result) != 4) {
    throw std::runtime_error("variant " + name + " failed");
  }
  return s;
}

void Rounds::add(const std::string& name, std::function<Sample()> measure) {
  order_.push_back(name);
  measure_[name] = std::move(measure);
}

void Rounds::run(int count) {
  const std::size_t n = order_.size();
  for (int round = 0; round < count; ++round) {
    for (std::size_t k = 0; k < n; ++k) {
      // Each round starts one variant later: with four, round 0 runs 0 1 2 3 and round 1 runs 1 2
      // 3 0, so no variant always has the same place.
      const std::string& name = order_[(static_cast<std::size_t>(round) + k) % n];
      samples_[name].push_back(measure_[name]());
    }
  }
}

const std::vector<Sample>& Rounds::samples(const std::string& name) const {
  static const std::vector<Sample> none;
  const auto it = samples_.find(name);
  return it == samples_.end() ? none : it->second;
}

double Rounds::medianSeconds(const std::string& name) const {
  std::vector<double> v;
  for (const auto& s : samples(name)) v.push_back(s.seconds);
  return medianOf(v);
}

long Rounds::medianPeakKib(const std::string& name) const {
  std::vector<double> v;
  for (const auto& s : samples(name)) v.push_back(static_cast<double>(s.peak_kib));
  return static_cast<long>(medianOf(v));
}

// Divides the samples of the same round, so that a slow spell of the machine tends to weigh on
// both sides. Times 2, 4, 3 over 1, 2, 1 give 2, 2, 3 with median 2, where the ratio of the two
// medians would be 3.
Ratios Rounds::timeRatio(const std::string& over, const std::string& under) const {
  Ratios r;
  const auto& a = samples(over);
  const auto& b = samples(under);
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    r.values.push_back(a[i].seconds / b[i].seconds);
  return r;
}

// Compares whole-process peaks, start-up included. A peak of 0 in the denominator counts as 1 KiB,
// which avoids a division by zero.
Ratios Rounds::memoryRatio(const std::string& over, const std::string& under) const {
  Ratios r;
  const auto& a = samples(over);
  const auto& b = samples(under);
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    r.values.push_back(static_cast<double>(a[i].peak_kib) /
                       static_cast<double>(std::max(1L, b[i].peak_kib)));
  return r;
}

void printRatio(const std::string& what, const Ratios& ratios) {
  std::printf("%s\n", describe(what, ratios).c_str());
}

bool printGoal(const std::string& what, const Ratios& ratios, double at_most) {
  // Judged on the unrounded median: 1.504 prints as 1.50 yet misses a goal of 1.50.
  const bool met = ratios.median() <= at_most;
  std::printf("%s, goal at most %.2f: %s\n", describe(what, ratios).c_str(), at_most,
              met ? "met" : "NOT met");
  return met;
}

bool printGoalAtLeast(const std::string& what, const Ratios& ratios, double at_least) {
  const bool met = ratios.median() >= at_least;
  std::printf("%s, goal at least %.2f: %s\n", describe(what, ratios).c_str(), at_least,
              met ? "met" : "NOT met");
  return met;
}

ScratchFolder::ScratchFolder(const std::string& name)
    : path_((std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
                .string()) {
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The variable counts by being set, whatever its value. Otherwise the folder goes, and the
  // error_code overload keeps a failed removal from throwing out of the destructor.
  if (std::getenv("KEX_BENCH_KEEP")) {
    std::printf("files kept in %s\n", path_.c_str());
  } else {
    std::filesystem::remove_all(path_, ignored);
  }
}

}  // namespace kex::bench
