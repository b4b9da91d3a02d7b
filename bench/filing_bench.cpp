// What a filing costs beside the fill, as a user runs it: a legacy template's first fill (which
// LibreOffice converts) against the second (which takes the conversion from the cache), and the
// time that --pdf adds at 100 and 1,000 rows. Each figure is the median of three runs on the
// clock; skipped with a message where soffice is missing.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/house_workload.h"
#include "bench/target_report.h"
#include "tests/support/office_convert.h"
#include "tests/support/process_run.h"
#include "tests/support/test_support.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::RunProcess;

constexpr int kRuns = 3;

// Seconds on the clock that housefill takes with these arguments; exits when it fails.
double FillSeconds(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {FILL_HOUSEFILL};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult run = RunProcess(argv, std::chrono::seconds(900));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (run.status != 0) {
    std::cerr << "housefill failed (" << run.status << "): " << run.err << "\n";
    std::exit(1);
  }
  return took.count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Seconds(double seconds) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(3) << seconds << " s";
  return text.str();
}

}  // namespace
}  // namespace bench

int main() {
  using namespace bench;
  if (!testing_support::OnPath("soffice")) {
    std::cout << "filing_bench: skipped: LibreOffice (soffice) is not installed\n";
    return 0;
  }
  const testing_support::TempFolder cache;
  ::setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
  std::vector<TargetResult> results;

  // The bundled house template saved as a Word 97-2003 document, filled twice in a row from an
  // empty cache.
  const HouseWorkload& legacy = HouseWorkloadWithRows(100);
  const fs::path doc = testing_support::LegacyTemplate(legacy.templ, legacy.folder / "legacy");
  fs::copy_file(doc, legacy.templ, fs::copy_options::overwrite_existing);
  std::vector<double> first;
  std::vector<double> second;
  for (int run = 0; run < kRuns; ++run) {
    fs::remove_all(cache.Path() / "fillprograms");
    first.push_back(FillSeconds({"--force", legacy.dataFile.string(), "1"}));
    second.push_back(FillSeconds({"--force", legacy.dataFile.string(), "1"}));
  }
  const double firstFill = Median(first);
  const double secondFill = Median(second);
  std::cout << "legacy template, 100 rows: first fill " << Seconds(firstFill)
            << " (converted), second fill " << Seconds(secondFill) << " (from the cache)\n";
  results.push_back({"a legacy template's second fill takes at most 0.05 of its first",
                     Seconds(secondFill) + " against " + Seconds(firstFill) + ": " +
                         std::to_string(secondFill / firstFill),
                     secondFill <= 0.05 * firstFill});

  for (const int rows : {100, 1'000}) {
    const HouseWorkload& workload = HouseWorkloadWithRows(rows);
    std::vector<double> without;
    std::vector<double> with;
    for (int run = 0; run < kRuns; ++run) {
      without.push_back(FillSeconds({"--force", workload.dataFile.string(), "1"}));
      with.push_back(FillSeconds({"--force", "--pdf", workload.dataFile.string(), "1"}));
    }
    std::cout << rows << " rows: fill " << Seconds(Median(without)) << ", with --pdf "
              << Seconds(Median(with)) << ": --pdf adds " << Seconds(Median(with) - Median(without))
              << "\n";
  }
  RemoveWorkloads();
  return PrintTargets(results) ? 0 : 1;
}
