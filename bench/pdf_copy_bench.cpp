// What --pdf costs in processor time (housefill and the LibreOffice it runs, from the
// process's resource usage) at 1,000, 4,000 and 10,000 rows of table 2, beside the fill alone,
// and the share of LibreOffice's start-up (the copy of the bundled example's few rows). Table
// 2 of the bundled template repeats its heading rows on every page and is laid out whole;
// the same template with a heading that does not repeat shows the cost of a table that the
// copy cuts into pieces. One run of each: LibreOffice's runs take seconds to minutes, and on a
// shared machine the growth is what to trust. Skipped with a message where soffice is missing.
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/house_workload.h"
#include "bench/target_report.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/process_run.h"
#include "tests/support/test_support.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using testing_support::ProcessResult;

// Processor seconds of housefill with these arguments, and of what it ran; exits when it fails.
double FillProcessorSeconds(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {FILL_HOUSEFILL};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const ProcessResult run = testing_support::RunProcess(argv, std::chrono::seconds(4 * 3600));
  if (run.status != 0) {
    std::cerr << "housefill failed (" << run.status << "): " << run.err << "\n";
    std::exit(1);
  }
  return run.cpuSeconds;
}

// What --pdf adds to the fill of the workload, in processor seconds.
double PdfSeconds(const HouseWorkload& workload) {
  const double fill = FillProcessorSeconds({"--force", workload.dataFile.string(), "1"});
  return FillProcessorSeconds({"--force", "--pdf", workload.dataFile.string(), "1"}) - fill;
}

// The workload beside itself, its template's table 2 with a heading row no longer repeated on
// every page.
HouseWorkload WithoutRepeatedHeading(const HouseWorkload& bundled) {
  HouseWorkload workload{bundled.folder / "heading-not-repeated", {}, {}, {}};
  fs::create_directories(workload.folder);
  workload.dataFile = workload.folder / bundled.dataFile.filename();
  workload.templ = workload.folder / bundled.templ.filename();
  workload.output = workload.folder / bundled.output.filename();
  fs::copy_file(bundled.dataFile, workload.dataFile, fs::copy_options::overwrite_existing);
  auto parts = testing_support::ReadParts(testing_support::ReadFileBytes(bundled.templ));
  std::string& xml = parts.at("word/document.xml");
  const size_t table2 = xml.find("<w:tbl>", xml.find("<w:tbl>") + 1);
  const std::string heading = "<w:tblHeader/>";
  const size_t at = xml.find(heading, table2);
  if (table2 == std::string::npos || at == std::string::npos) {
    std::cerr << "the bundled house template has no heading row in table 2\n";
    std::exit(1);
  }
  xml.erase(at, heading.size());
  testing_support::WriteFileBytes(workload.templ, testing_support::ZipBytes(parts));
  return workload;
}

std::string Seconds(double seconds) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(1) << seconds << " s";
  return text.str();
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  if (!testing_support::OnPath("soffice")) {
    std::cout << "pdf_copy_bench: skipped: LibreOffice (soffice) is not installed\n";
    return 0;
  }
  // --whole also measures the bundled template at 4,000 rows, which takes minutes.
  const bool whole = argc > 1 && std::string(argv[1]) == "--whole";
  const testing_support::TempFolder cache;
  ::setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);

  // The first copy makes the office profile that the later ones start from.
  const HouseWorkload& example = HouseWorkloadWithRows(5);
  const double firstStart = PdfSeconds(example);
  const double start = PdfSeconds(example);
  std::cout << "5 rows: --pdf " << Seconds(firstStart) << " with a new office profile, "
            << Seconds(start) << " from the kept one (LibreOffice's start-up)\n";

  std::vector<int> bundledRows = {1'000};
  if (whole) bundledRows.push_back(4'000);
  for (const int rows : bundledRows) {
    std::cout << rows << " rows, table 2 repeating its heading (laid out whole): --pdf "
              << Seconds(PdfSeconds(HouseWorkloadWithRows(rows))) << "\n";
  }

  std::map<int, double> cut;
  for (const int rows : {1'000, 4'000, 10'000}) {
    const HouseWorkload workload = WithoutRepeatedHeading(HouseWorkloadWithRows(rows));
    cut[rows] = PdfSeconds(workload);
    std::cout << rows << " rows, table 2 without a repeated heading (cut into pieces): --pdf "
              << Seconds(cut[rows]) << ", of which start-up " << Seconds(start) << " ("
              << static_cast<int>(100 * start / cut[rows]) << " %)\n";
  }
  RemoveWorkloads();
  return PrintTargets({
             {"--pdf at 10,000 rows takes at most 90 s of processor time", Seconds(cut[10'000]),
              cut[10'000] <= 90},
             {"--pdf at 4,000 rows takes at most 5 times its time at 1,000",
              Seconds(cut[4'000]) + " against " + Seconds(cut[1'000]),
              cut[4'000] <= 5 * cut[1'000]},
         })
             ? 0
             : 1;
}
