/*
 * Keeps each benchmark's mean clock and processor seconds per iteration, under "function/args", as
 * the console report shows it, and later prints each target's PASS or FAIL line. Seconds finds a
 * name only after ReportRuns has received its run.
 */
#include "bench/target_report.h"

#include <iostream>
#include <sstream>

namespace bench {

void TargetReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Skips aggregates, failed runs, and runs of zero iterations, which would divide by zero.
    if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    const auto iterations = static_cast<double>(run.iterations);
    // For example, 3 iterations over 1.5 s accumulated give 0.5 s. A later run of the same name
    // replaces the earlier one.
    seconds_[name] = {run.real_accumulated_time / iterations,
                      run.cpu_accumulated_time / iterations};
  }
}

std::optional<Timing> TargetReporter::Seconds(const std::string& benchmark) const {
  const auto found = seconds_.find(benchmark);
  if (found == seconds_.end()) return std::nullopt;
  return found->second;
}

std::string Fixed(double value, int digits) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(digits);
  text << value;
  return text.str();
}

bool PrintTargets(const std::vector<TargetResult>& results) {
  bool all = true;
  std::cout << "\nTargets\n";
  for (const TargetResult& result : results) {
    std::cout << (result.pass ? "  PASS  " : "  FAIL  ") << result.target << ": " << result.figures
              << "\n";
    // Goes on after a failure, so that every target is printed.
    all = all && result.pass;
  }
  return all;
}

}  // namespace bench
