// Load, fill and save of the house document by the embedded engine, each measured on its own,
// with section #3 of 1,000, 10,000 and 100,000 rows, beside two floors of the same filled
// document: parsing, serializing and zipping it, and only deflating its parts with zlib on one
// thread and writing them; once with plain row lines, once with row lines whose first pieces
// hold tabs and breaks. The targets, the same for both, are checked at the end of the run. The
// save writes the rows of a long table and deflates a large part on a thread per processor that
// the process may run on: under `taskset -c 0-1` it has two. Load, and load, fill and save, of
// the template with 20 MB of pictures show what checking every part when it is opened costs.
//
// After each iteration the memory it freed goes back to the system (malloc_trim), so that every
// iteration starts as the program does, in a fresh process: otherwise the small sizes would run
// on the allocator's warm memory and the large ones, whose blocks it returns, on cold.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "backends/docx/docx_word.h"
#include "bench/house_workload.h"
#include "bench/package_floor.h"
#include "bench/target_report.h"
#include "datafile/data_file.h"
#include "docx/wordml/document.h"
#include "layouts/house/house_layout.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/process_run.h"
#include "text/code_page.h"

namespace bench {
namespace {

constexpr int kTiny = 1'000;
constexpr int kSmall = 10'000;
constexpr int kLarge = 100'000;

const text::CodePage& Windows1251() {
  static const text::CodePage codePage("WINDOWS-1251");
  return codePage;
}

// The workload's paths are UTF-8, as the file system names them.
const text::CodePage& Utf8() {
  static const text::CodePage codePage("UTF-8");
  return codePage;
}

std::unique_ptr<word::DocxWord> Load(const HouseWorkload& workload) {
  auto document = std::make_unique<word::DocxWord>(Utf8());
  document->Connect();
  document->DocumentsOpen(text::Utf8ToUtf16(workload.templ.string()));
  return document;
}

void Fill(word::DocxWord& document, const HouseWorkload& workload) {
  datafile::DataFile data(workload.dataFile.string());
  layouts::FillContext fill{
      data, document, Windows1251(), [] {}, [] { return std::string("16.12.2026"); }, "1"};
  if (layouts::house::FillHouseDocument(fill) != layouts::LayoutEnd::kComplete) {
    throw std::runtime_error("the house fill ended early");
  }
}

void Save(word::DocxWord& document, const HouseWorkload& workload) {
  document.Save(workload.output.string(), true);
}

std::map<std::string, std::string> PartsOf(const std::filesystem::path& package) {
  return testing_support::ReadParts(testing_support::ReadFileBytes(package));
}

std::string DocumentXmlOf(const std::filesystem::path& package) {
  return PartsOf(package).at("word/document.xml");
}

// The benchmark's workload: its first argument is the row count, its second the RowText.
const HouseWorkload& WorkloadOf(const benchmark::State& state) {
  return HouseWorkloadWithRows(static_cast<int>(state.range(0)),
                               static_cast<RowText>(state.range(1)));
}

// The filled package's parts, made once for each workload.
const std::map<std::string, std::string>& FilledParts(const HouseWorkload& workload) {
  static std::map<const HouseWorkload*, std::map<std::string, std::string>> made;
  std::map<std::string, std::string>& parts = made[&workload];
  if (parts.empty()) {
    auto document = Load(workload);
    Fill(*document, workload);
    Save(*document, workload);
    parts = PartsOf(workload.output);
  }
  return parts;
}

const std::string& FilledDocumentXml(const HouseWorkload& workload) {
  return FilledParts(workload).at("word/document.xml");
}

// Where the deflate-and-write floor writes the filled parts.
std::filesystem::path DeflateFloorOutput(const HouseWorkload& workload) {
  return workload.folder / "deflate-floor.docx";
}

void BM_Load(benchmark::State& state) {
  const HouseWorkload& workload = HouseWorkloadWithRows(kSmall);
  for (auto _ : state) benchmark::DoNotOptimize(Load(workload));
}

// The house template with 20 MB of pictures beside its parts, as a template with photographs
// and scanned plans holds them: ten of 2 MB, five of random bytes (stored, as a JPEG is) and
// five of bytes that deflate to about half (as a PNG's do). Opening it inflates and checks
// every part once.
const std::filesystem::path& PicturesTemplate() {
  static std::filesystem::path made;
  if (made.empty()) {
    const HouseWorkload& workload = HouseWorkloadWithRows(kTiny);
    std::map<std::string, std::string> parts =
        testing_support::ReadParts(testing_support::ReadFileBytes(workload.templ));
    std::mt19937 random(25);
    for (int i = 0; i < 10; ++i) {
      std::string picture(2'000'000, '\0');
      for (char& c : picture) c = static_cast<char>(i < 5 ? random() : random() % 16);
      parts["word/media/image" + std::to_string(i + 1) + ".png"] = std::move(picture);
    }
    made = workload.folder / "pictures.doc";
    testing_support::WriteFileBytes(made, testing_support::ZipBytes(parts));
  }
  return made;
}

void BM_LoadPictures(benchmark::State& state) {
  HouseWorkload pictures = HouseWorkloadWithRows(kTiny);
  pictures.templ = PicturesTemplate();
  for (auto _ : state) benchmark::DoNotOptimize(Load(pictures));
}

// Load, fill (1,000 rows) and save of the template with pictures, which the save copies.
void BM_FillPictures(benchmark::State& state) {
  HouseWorkload pictures = HouseWorkloadWithRows(kTiny);
  pictures.templ = PicturesTemplate();
  pictures.output = pictures.folder / "pictures.filled.docx";
  for (auto _ : state) {
    auto document = Load(pictures);
    Fill(*document, pictures);
    Save(*document, pictures);
  }
}

void BM_Fill(benchmark::State& state) {
  const HouseWorkload& workload = WorkloadOf(state);
  for (auto _ : state) {
    state.PauseTiming();
    auto document = Load(workload);
    state.ResumeTiming();
    Fill(*document, workload);
    state.PauseTiming();
    document.reset();
    malloc_trim(0);
    state.ResumeTiming();
  }
}

void BM_Save(benchmark::State& state) {
  const HouseWorkload& workload = WorkloadOf(state);
  for (auto _ : state) {
    state.PauseTiming();
    auto document = Load(workload);
    Fill(*document, workload);
    state.ResumeTiming();
    Save(*document, workload);
    state.PauseTiming();
    document.reset();
    malloc_trim(0);
    state.ResumeTiming();
  }
}

void BM_Floor(benchmark::State& state) {
  const HouseWorkload& workload = WorkloadOf(state);
  const std::string& xml = FilledDocumentXml(workload);
  const std::map<std::string, std::string> otherParts = OtherParts(workload.templ);
  const auto floorOutput = workload.folder / "floor.docx";
  for (auto _ : state) {
    ParseSerializeAndZip(xml, otherParts, floorOutput);
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
  }
}

// A template with kMarks bookmarks, all empty and at one point: side by side or nested (every
// start, then every end in the reverse order), in a paragraph or between paragraphs.
constexpr int kMarks = 40'000;
enum Marks { kSideBySide = 0, kNested = 1, kSideBySideBetween = 2, kNestedBetween = 3 };

const std::string& MarksDocumentXml(int shape) {
  static std::map<int, std::string> made;
  std::string& xml = made[shape];
  if (xml.empty()) {
    const bool nested = shape == kNested || shape == kNestedBetween;
    std::string marks;
    for (int i = 0; i < kMarks; ++i) {
      marks += testing_support::BookmarkStart(i, "m" + std::to_string(i));
      if (!nested) marks += testing_support::BookmarkEnd(i);
    }
    for (int i = kMarks; nested && i-- > 0;) marks += testing_support::BookmarkEnd(i);
    const std::string text = testing_support::Paragraph(testing_support::TextRun("a"));
    const std::string body = shape == kSideBySide || shape == kNested
                                 ? testing_support::Paragraph(marks) + text
                                 : text + marks + text;
    xml = testing_support::ReadParts(testing_support::DocxBytes(body)).at("word/document.xml");
  }
  return xml;
}

void BM_LoadMarks(benchmark::State& state) {
  const std::string& xml = MarksDocumentXml(static_cast<int>(state.range(0)));
  for (auto _ : state) docx::Document document(xml, "marks.docx");
}

// The filled package's parts deflated by zlib on one thread and written as a package: what
// the save may cost at most.
void BM_DeflateFloor(benchmark::State& state) {
  const HouseWorkload& workload = WorkloadOf(state);
  const std::map<std::string, std::string>& parts = FilledParts(workload);
  for (auto _ : state) {
    DeflateAndWrite(parts, DeflateFloorOutput(workload));
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
  }
}

void RowCounts(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime();
  for (const RowText text : {RowText::kPlain, RowText::kBreaks}) {
    for (const int rows : {kTiny, kSmall, kLarge}) b->Args({rows, static_cast<int>(text)});
  }
  b->Iterations(5);
}

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_LoadPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_FillPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Fill)->Apply(RowCounts);
BENCHMARK(BM_Save)->Apply(RowCounts);
BENCHMARK(BM_Floor)->Apply(RowCounts);
BENCHMARK(BM_LoadMarks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->DenseRange(kSideBySide, kNestedBetween)
    ->Iterations(3);
BENCHMARK(BM_DeflateFloor)->Apply(RowCounts);

std::string Ms(double seconds) {
  return Fixed(seconds * 1000, 1) + " ms";
}

// The time targets are judged on processor time: its ratios hold on a machine that other work
// shares, where the clock's do not. The clock's figures are shown beside them.
std::string Ratio(const Timing& over, const Timing& under) {
  return Ms(over.cpu) + " against " + Ms(under.cpu) + " (" + Fixed(over.cpu / under.cpu, 2) +
         "x; on the clock " + Ms(over.real) + " against " + Ms(under.real) + ", " +
         Fixed(over.real / under.real, 2) + "x)";
}

// The same on the clock alone, for work that other threads share: the processor time of the
// measuring thread leaves theirs out.
std::string ClockRatio(const Timing& over, const Timing& under) {
  return Ms(over.real) + " against " + Ms(under.real) + " on the clock (" +
         Fixed(over.real / under.real, 2) + "x)";
}

// How a target names the rows it holds for.
std::string Of(RowText text) {
  return text == RowText::kBreaks ? " (rows with tabs and breaks)" : " (plain rows)";
}

// The peak memory of the program itself, run as a user runs it on the 100,000-row file. It is
// measured before the benchmarks run: a child counts the pages it shares with its parent until
// it executes the program, so a parent that already holds the large documents would inflate it.
TargetResult PeakMemoryTarget(RowText text) {
  const HouseWorkload& workload = HouseWorkloadWithRows(kLarge, text);
  const auto start = std::chrono::steady_clock::now();
  const testing_support::ProcessResult run = testing_support::RunProcess(
      {FILL_HOUSEFILL, "--force", "--output=" + workload.output.string(),
       workload.dataFile.string(), "1"},
      std::chrono::seconds(600));
  const std::chrono::duration<double> clock = std::chrono::steady_clock::now() - start;
  if (run.status != 0) {
    return {"peak memory", "housefill failed: " + run.err, false};
  }
  const double xmlMiB = DocumentXmlOf(workload.output).size() / 1048576.0;
  const double peakMiB = run.peakMemoryKiB / 1024.0;
  const double limit = 4 * xmlMiB + 64;
  return {"peak memory within 4x the output's document.xml plus 64 MiB" + Of(text),
          Fixed(peakMiB, 1) + " MiB, limit " + Fixed(limit, 1) + " MiB (document.xml " +
              Fixed(xmlMiB, 1) + " MiB; the run took " + Fixed(clock.count(), 2) +
              " s on the clock, " + Fixed(run.cpuSeconds, 2) + " s of processor time)",
          peakMiB <= limit};
}

// A file's size; 0 when it cannot be read.
uintmax_t SizeOf(const std::filesystem::path& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// The times of a benchmark at a row count and text.
std::optional<Timing> SecondsOf(const TargetReporter& reporter, const std::string& name, int rows,
                                RowText text) {
  return reporter.Seconds(name + "/" + std::to_string(rows) + "/" +
                          std::to_string(static_cast<int>(text)));
}

std::vector<TargetResult> Targets(const TargetReporter& reporter, RowText text) {
  std::vector<TargetResult> results;
  const auto time = [&](const std::string& name, int rows) {
    return SecondsOf(reporter, name, rows, text);
  };
  const auto fillSave = [&](int rows) -> std::optional<Timing> {
    const auto fill = time("BM_Fill", rows);
    const auto save = time("BM_Save", rows);
    if (!fill || !save) return std::nullopt;
    return *fill + *save;
  };

  const auto large = fillSave(kLarge);
  const auto floor = time("BM_Floor", kLarge);
  if (large && floor) {
    results.push_back({"fill + save of 100,000 rows within 1.5x the floor" + Of(text),
                       Ratio(*large, *floor), large->cpu <= 1.5 * floor->cpu});
    results.push_back(
        {"fill + save of 100,000 rows within 0.3 of the parse-serialize-zip floor" + Of(text),
         ClockRatio(*large, *floor), large->real <= 0.3 * floor->real});
  }
  const auto small = fillSave(kSmall);
  if (large && small) {
    results.push_back({"fill + save from 10,000 to 100,000 rows at most 11x" + Of(text),
                       Ratio(*large, *small), large->cpu <= 11 * small->cpu});
  }
  const auto deflateFloor = time("BM_DeflateFloor", kLarge);
  if (large && deflateFloor) {
    results.push_back(
        {"fill + save of 100,000 rows within the single-threaded deflate-and-write floor" +
             Of(text),
         ClockRatio(*large, *deflateFloor), large->real <= deflateFloor->real});
  }
  // The package as the floor's libzip writes the same parts: the size that the save had when
  // libzip deflated every part itself.
  const HouseWorkload& workload = HouseWorkloadWithRows(kLarge, text);
  const uintmax_t written = SizeOf(workload.output);
  const uintmax_t deflated = SizeOf(DeflateFloorOutput(workload));
  if (written != 0 && deflated != 0) {
    const double ratio = static_cast<double>(written) / static_cast<double>(deflated);
    results.push_back(
        {"the 100,000-row package within 2% of libzip's own deflate of its parts" + Of(text),
         std::to_string(written) + " bytes against " + std::to_string(deflated) + " (" +
             Fixed(ratio, 4) + "x)",
         ratio <= 1.02});
  }
  return results;
}

// Marks at one point, nested or between paragraphs, cost about what the same marks side by side
// in a paragraph cost.
std::vector<TargetResult> MarksTargets(const TargetReporter& reporter) {
  std::vector<TargetResult> results;
  const auto base = reporter.Seconds("BM_LoadMarks/" + std::to_string(kSideBySide));
  const std::pair<int, const char*> shapes[] = {
      {kNested, "nested in a paragraph"},
      {kSideBySideBetween, "side by side between paragraphs"},
      {kNestedBetween, "nested between paragraphs"},
  };
  for (const auto& [shape, what] : shapes) {
    const auto time = reporter.Seconds("BM_LoadMarks/" + std::to_string(shape));
    if (!base || !time) continue;
    results.push_back({std::string("loading 40,000 bookmarks ") + what +
                           " within 3x the same marks side by side in a paragraph",
                       Ratio(*time, *base), time->cpu <= 3 * base->cpu});
  }
  return results;
}

// Each row count's save and fill + save against the deflate-and-write floor, and the sizes.
void PrintFloorRatios(const TargetReporter& reporter) {
  std::cout << "\nAgainst the single-threaded deflate-and-write floor (on the clock)\n";
  for (const RowText text : {RowText::kPlain, RowText::kBreaks}) {
    for (const int rows : {kTiny, kSmall, kLarge}) {
      const auto time = [&](const std::string& name) {
        return SecondsOf(reporter, name, rows, text);
      };
      const auto fill = time("BM_Fill");
      const auto save = time("BM_Save");
      const auto floor = time("BM_DeflateFloor");
      if (!fill || !save || !floor) continue;
      const HouseWorkload& workload = HouseWorkloadWithRows(rows, text);
      std::cout << "  " << rows << " rows" << Of(text) << ": save " << ClockRatio(*save, *floor)
                << "; fill + save " << ClockRatio(*fill + *save, *floor) << "; package "
                << SizeOf(workload.output) << " bytes, the floor's "
                << SizeOf(DeflateFloorOutput(workload)) << "\n";
    }
  }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  using bench::RowText;
  std::vector<bench::TargetResult> peakMemory;
  for (const RowText text : {RowText::kPlain, RowText::kBreaks}) {
    peakMemory.push_back(bench::PeakMemoryTarget(text));
  }
  bench::TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<bench::TargetResult> targets;
  for (const RowText text : {RowText::kPlain, RowText::kBreaks}) {
    for (bench::TargetResult& target : bench::Targets(reporter, text)) {
      targets.push_back(std::move(target));
    }
  }
  for (bench::TargetResult& target : bench::MarksTargets(reporter)) {
    targets.push_back(std::move(target));
  }
  targets.insert(targets.end(), peakMemory.begin(), peakMemory.end());
  bench::PrintFloorRatios(reporter);
  const bool pass = bench::PrintTargets(targets);
  benchmark::Shutdown();
  bench::RemoveWorkloads();
  return pass ? 0 : 1;
}
