// The benchmark's targets: each benchmark's time collected as it is reported, and each target
// printed with its figures and PASS or FAIL.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The console report, also keeping each benchmark's mean real time per iteration.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // Seconds per iteration of "BM_Name/arg"; none when it did not run (filtered out, failed).
  std::optional<double> Seconds(const std::string& benchmark) const;

 private:
  std::map<std::string, double> seconds_;
};

struct TargetResult {
  std::string target;   // what is promised
  std::string figures;  // what was measured
  bool pass;
};

// Prints the targets after the benchmarks; true when every one passed.
bool PrintTargets(const std::vector<TargetResult>& results);

}  // namespace bench
