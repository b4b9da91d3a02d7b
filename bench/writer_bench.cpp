// The house fill through LibreOffice Writer, as a user runs it: housefill attaches to a running
// office (here a private headless one that the benchmark starts and ends) and fills section #3
// of 100, 1,000 and 10,000 rows. Beside each fill, what LibreOffice itself takes to load the
// filled document and store it again, in the same office. The targets are checked at the end.
//
// Writer goes on laying the document out after the program has ended. That work is shown beside
// the fill, and so is what LibreOffice takes to open the same document in a view, which lays out
// the whole table at once: how far the office's own layout of such a table grows with its rows.
//
// The targets are judged on processor time, the office's and the program's, the median of three
// runs: its ratios hold on a machine that other work shares, where the clock's do not. The clock's
// means are shown beside them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/house_workload.h"
#include "bench/target_report.h"
#include "tests/support/process_run.h"
#include "tests/support/writer_office.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using testing_support::WriterOffice;

constexpr int kSizes[] = {100, 1'000, 10'000};
// LibreOffice's own load of a .docx table takes time quadratic in its rows (at 10,000 rows it
// had not finished after 21 minutes of processor time), so its load and store is measured up
// to the size that the target compares with.
constexpr int kLargestStored = 1'000;

// The office of the run, started by main before the benchmarks and ended after them.
WriterOffice* g_office = nullptr;

WriterOffice& Office() {
  return *g_office;
}

// Closes the document that the office has open from that file, if any.
void CloseDocumentOf(const fs::path& file) {
  if (const auto document = Office().DocumentOf(file); document.is()) WriterOffice::Close(document);
}

// The processor time of the office so far: every process of its process group.
double OfficeCpuSeconds() {
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  double seconds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    // The fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long group = 0;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 5) group = std::stol(field);
      if (i == 14 || i == 15) ticks += std::stod(field);
    }
    if (group == Office().Pid()) seconds += ticks / tick;
  }
  return seconds;
}

// The office's processor time once it has finished the work in hand, the layout that Writer does
// in the background among it: when the time stops growing for half a second.
double OfficeCpuSecondsWhenIdle() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(30);
  double last = OfficeCpuSeconds();
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double now = OfficeCpuSeconds();
    if (now - last < 0.05) return now;
    last = now;
  }
  return last;
}

// The processor time of each benchmark's iterations, by "BM_Name/rows"; "/idle" after it for the
// time until the office was idle again.
std::map<std::string, std::vector<double>> g_cpu;

void Record(const benchmark::State& state, const char* name, double cpu, const char* when = "") {
  g_cpu[std::string(name) + "/" + std::to_string(state.range(0)) + when].push_back(cpu);
}

// The median of the iterations: the machine's speed varies from one fill to the next by up to a
// third, and one slow fill of the smaller size would swing the ratios.
std::optional<double> MedianCpu(const std::string& key) {
  const auto found = g_cpu.find(key);
  if (found == g_cpu.end() || found->second.empty()) return std::nullopt;
  std::vector<double> values = found->second;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

fs::path FilledCopy(const HouseWorkload& workload) {
  return workload.folder / "writer.docx";
}

// The filled document as OpenDocument text, which LibreOffice reads without the docx import's own
// cost for long tables.
fs::path FilledOpenDocument(const HouseWorkload& workload) {
  return workload.folder / "writer.odt";
}

// One fill: the program runs to its end, then the document it left open is closed. The first
// fill's document is stored first (untimed) for the measures of LibreOffice's own work on it;
// every fill of a size leaves the same document.
void BM_WriterFill(benchmark::State& state) {
  const HouseWorkload& workload = HouseWorkloadWithRows(static_cast<int>(state.range(0)));
  bool stored = false;
  for (auto _ : state) {
    const double officeBefore = OfficeCpuSeconds();
    const testing_support::ProcessResult run =
        testing_support::RunProcess({FILL_HOUSEFILL, "--engine=writer", "--pipe=" + Office().Pipe(),
                                     workload.dataFile.string(), "1"},
                                    std::chrono::seconds(3600));
    state.PauseTiming();
    Record(state, "BM_WriterFill", OfficeCpuSeconds() - officeBefore + run.cpuSeconds);
    Record(state, "BM_WriterFill", OfficeCpuSecondsWhenIdle() - officeBefore + run.cpuSeconds,
           "/idle");
    const auto document = Office().DocumentOf(workload.templ);
    if (run.status != 0 || !document.is()) {
      state.SkipWithError(("housefill through Writer failed: " + run.err).c_str());
      CloseDocumentOf(workload.templ);
      break;
    }
    if (!stored) {
      if (state.range(0) <= kLargestStored) WriterOffice::StoreCopy(document, FilledCopy(workload));
      WriterOffice::StoreCopy(document, FilledOpenDocument(workload), "writer8");
      stored = true;
    }
    WriterOffice::Close(document);
    state.ResumeTiming();
  }
}

// The document that the fill of the benchmark's size left, in one of its forms; none, and the
// benchmark skipped, when that fill did not run.
std::optional<fs::path> FilledDocument(benchmark::State& state,
                                       fs::path (*form)(const HouseWorkload&)) {
  const fs::path filled = form(HouseWorkloadWithRows(static_cast<int>(state.range(0))));
  if (fs::exists(filled)) return filled;
  state.SkipWithError("no filled document: the fill did not run");
  return std::nullopt;
}

// LibreOffice's own work on the filled document: load it, store it.
void BM_WriterLoadAndStore(benchmark::State& state) {
  const auto filled = FilledDocument(state, FilledCopy);
  if (!filled) return;
  for (auto _ : state) {
    const double officeBefore = OfficeCpuSeconds();
    const auto document = Office().LoadHidden(*filled);
    WriterOffice::StoreCopy(document, filled->parent_path() / "stored.docx");
    state.PauseTiming();
    Record(state, "BM_WriterLoadAndStore", OfficeCpuSeconds() - officeBefore);
    WriterOffice::Close(document);
    state.ResumeTiming();
  }
}

// LibreOffice opening the filled document in a view, until it has laid it out.
void BM_WriterOpenInView(benchmark::State& state) {
  const auto filled = FilledDocument(state, FilledOpenDocument);
  if (!filled) return;
  for (auto _ : state) {
    const double officeBefore = OfficeCpuSeconds();
    const auto document = Office().LoadInView(*filled);
    state.PauseTiming();
    Record(state, "BM_WriterOpenInView", OfficeCpuSecondsWhenIdle() - officeBefore);
    WriterOffice::Close(document);
    state.ResumeTiming();
  }
}

// Each fill and each load and store runs three times.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  for (int rows : kSizes) b->Arg(rows);
}

void StoredSizes(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  for (int rows : kSizes) {
    if (rows <= kLargestStored) b->Arg(rows);
  }
}

// Each size's fill runs before its load and store, which reads what the fill left.
BENCHMARK(BM_WriterFill)->Apply(Sizes);
BENCHMARK(BM_WriterLoadAndStore)->Apply(StoredSizes);
BENCHMARK(BM_WriterOpenInView)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Arg(1'000)
    ->Arg(10'000);

std::string Seconds(double value) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(2);
  text << value << " s";
  return text.str();
}

std::string Ratio(double over, double under) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(2);
  text << over / under << "x";
  return text.str();
}

// A processor time (the median), and the clock's (the mean) beside it.
struct Measure {
  double cpu;
  double real;
};

std::vector<TargetResult> Targets(const TargetReporter& reporter) {
  const auto measure = [&](const char* name, int rows) -> std::optional<Measure> {
    const std::string key = std::string(name) + "/" + std::to_string(rows);
    const auto clock = reporter.Seconds(key);
    const auto cpu = MedianCpu(key);
    if (!clock || !cpu) return std::nullopt;
    return Measure{*cpu, clock->real};
  };
  const auto figures = [](const Measure& over, const Measure& under) {
    return Seconds(over.cpu) + " against " + Seconds(under.cpu) + " (" +
           Ratio(over.cpu, under.cpu) + "; on the clock " + Seconds(over.real) + " against " +
           Seconds(under.real) + ", " + Ratio(over.real, under.real) + ")";
  };
  for (int rows : kSizes) {
    const auto fill = measure("BM_WriterFill", rows);
    const auto office = measure("BM_WriterLoadAndStore", rows);
    if (fill && office) {
      std::cout << rows << " rows, the fill against LibreOffice's load and store: "
                << figures(*fill, *office) << "\n";
    } else if (fill && rows > kLargestStored) {
      std::cout << rows << " rows, the fill: " << Seconds(fill->cpu)
                << " (LibreOffice's own load of so long a table is not measured: it takes time "
                   "quadratic in the rows)\n";
    }
  }
  const auto runs = [](const std::string& key) {
    std::string text;
    for (const double value : g_cpu[key]) text += (text.empty() ? "" : ", ") + Seconds(value);
    return text;
  };
  for (int rows : kSizes) {
    const std::string fill = "BM_WriterFill/" + std::to_string(rows);
    const auto done = MedianCpu(fill);
    const auto idle = MedianCpu(fill + "/idle");
    if (done && idle) {
      std::cout << rows << " rows, the fill in each run: " << runs(fill)
                << "; until the office is idle: " << runs(fill + "/idle")
                << " (Writer's layout after the program ended: " << Seconds(*idle - *done) << ")\n";
    }
  }
  const auto idleSmall = MedianCpu("BM_WriterFill/1000/idle");
  const auto idleLarge = MedianCpu("BM_WriterFill/10000/idle");
  if (idleSmall && idleLarge) {
    std::cout << "1,000 -> 10,000 rows, the fill until the office is idle: "
              << Ratio(*idleLarge, *idleSmall) << "\n";
  }
  const auto openSmall = MedianCpu("BM_WriterOpenInView/1000");
  const auto openLarge = MedianCpu("BM_WriterOpenInView/10000");
  if (openSmall && openLarge) {
    std::cout << "LibreOffice opening the filled document in a view: " << Seconds(*openSmall)
              << " at 1,000 rows, " << Seconds(*openLarge) << " at 10,000 ("
              << Ratio(*openLarge, *openSmall) << ")\n";
  }
  std::vector<TargetResult> results;
  const auto fill = measure("BM_WriterFill", 1'000);
  const auto office = measure("BM_WriterLoadAndStore", 1'000);
  if (fill && office) {
    results.push_back({"1,000-row fill within 1.5x LibreOffice's load and store",
                       figures(*fill, *office), fill->cpu <= 1.5 * office->cpu});
  }
  const auto large = measure("BM_WriterFill", 10'000);
  if (fill && large) {
    results.push_back({"fill from 1,000 to 10,000 rows at most 11x", figures(*large, *fill),
                       large->cpu <= 11 * fill->cpu});
  }
  return results;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  if (!testing_support::SofficeInstalled()) {
    std::cout << "Skipped: soffice is not installed, so there is no LibreOffice to fill in.\n";
    return 0;
  }
  bool pass = false;
  {
    testing_support::WriterOffice office;
    bench::g_office = &office;
    bench::TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    pass = bench::PrintTargets(bench::Targets(reporter));
    bench::g_office = nullptr;
  }
  bench::RemoveWorkloads();
  benchmark::Shutdown();
  return pass ? 0 : 1;
}
