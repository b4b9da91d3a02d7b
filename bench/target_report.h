// The benchmark's targets: each benchmark's time collected as it is reported, and each target
// printed with its figures and PASS or FAIL.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Seconds per iteration: on the clock, and on the processor of the measuring thread.
struct Timing {
  double real = 0;
  double cpu = 0;
  Timing operator+(const Timing& other) const { return {real + other.real, cpu + other.cpu}; }
};

// The console report, also keeping each benchmark's mean times per iteration.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // The times of "BM_Name/arg"; none when it did not run (filtered out, failed).
  std::optional<Timing> Seconds(const std::string& benchmark) const;

 private:
  std::map<std::string, Timing> seconds_;
};

struct TargetResult {
  std::string target;   // what is promised
  std::string figures;  // what was measured
  bool pass;
};

// A figure with that many digits after the point.
std::string Fixed(double value, int digits);

// Prints the targets after the benchmarks; true when every one passed.
bool PrintTargets(const std::vector<TargetResult>& results);

}  // namespace bench
