// Templates that grow in one direction, each filled (and checked) by housefill as a user runs it:
// many small parts, many headers, a long main document part, and many megabytes of pictures
// stored or deflated. Each shape runs at its full size and at half of it; the targets say that
// time and peak memory grow no faster than the template, and that stored pictures cost no more
// than deflated ones. The programs run as processes so that their peak memory is their own: the
// templates are made beforehand in a child process, which leaves this one small (a program that
// it starts is counted the memory that this process once held).
//
//   template_scale_bench [--housefill=PATH]   (another build's housefill, to compare)
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/house_workload.h"
#include "bench/target_report.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/process_run.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

std::string& Housefill() {
  static std::string path = FILL_HOUSEFILL;
  return path;
}

enum Shape {
  kSmallParts = 0,
  kHeaders = 1,
  kLongText = 2,
  kStoredPictures = 3,
  kDeflatedPictures = 4
};

// The full size of each shape: parts, headers, MB of text, MB of pictures.
constexpr int kFull[] = {100'000, 2'000, 80, 200, 200};
const char* const kShapeNames[] = {"small parts", "headers", "MB of document.xml",
                                   "MB of stored pictures", "MB of deflated pictures"};

fs::path& Root() {
  static fs::path root =
      fs::temp_directory_path() / ("fill-scale-bench-" + std::to_string(getpid()));
  return root;
}

// A shape's folder at a size: its house.txt (1,000 rows of section #3) and its house.doc.
fs::path FolderOf(Shape shape, int size) {
  return Root() / (std::to_string(shape) + "-" + std::to_string(size));
}

const std::string kHeaderType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";

std::string InsertBefore(std::string text, const std::string& marker, const std::string& what) {
  const size_t at = text.rfind(marker);
  if (at == std::string::npos) throw std::runtime_error("no " + marker + " in the template");
  return text.insert(at, what);
}

// Random bytes of which a deflate keeps about half, as a PNG's.
std::string Picture(std::mt19937& random, size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() % 16);
  return bytes;
}

void MakeTemplate(Shape shape, int size) {
  const HouseWorkload& house = HouseWorkloadWithRows(1'000);
  std::map<std::string, std::string> parts =
      testing_support::ReadParts(testing_support::ReadFileBytes(house.templ));
  std::set<std::string> stored;
  std::mt19937 random(32);
  switch (shape) {
    case kSmallParts:
      for (int i = 0; i < size; ++i) {
        const std::string name = "customXml/part" + std::to_string(i) + ".bin";
        parts[name] = std::string(64, static_cast<char>('a' + i % 26));
        stored.insert(name);
      }
      break;
    case kHeaders: {
      std::string relationships;
      for (int i = 0; i < size; ++i) {
        const std::string name = "scaleheader" + std::to_string(i) + ".xml";
        parts["word/" + name] =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            "<w:p><w:r><w:t>Header " +
            std::to_string(i) + "</w:t></w:r></w:p></w:hdr>";
        relationships += "<Relationship Id=\"rIdScale" + std::to_string(i) + "\" Type=\"" +
                         kHeaderType + "\" Target=\"" + name + "\"/>";
      }
      std::string& rels = parts.at("word/_rels/document.xml.rels");
      rels = InsertBefore(rels, "</Relationships>", relationships);
      break;
    }
    case kLongText: {
      std::string text;
      const std::string paragraph =
          "<w:p><w:r><w:t>The long text of the template, a paragraph of about a hundred "
          "bytes.</w:t></w:r></w:p>";
      text.reserve(static_cast<size_t>(size) * 1'000'000 + paragraph.size());
      while (text.size() < static_cast<size_t>(size) * 1'000'000) text += paragraph;
      std::string& xml = parts.at("word/document.xml");
      xml = InsertBefore(xml, "<w:sectPr", text);
      break;
    }
    case kStoredPictures:
    case kDeflatedPictures:
      for (int i = 0; i < size / 2; ++i) {
        const std::string name = "word/media/scale" + std::to_string(i) + ".png";
        parts[name] = Picture(random, 2'000'000);
        if (shape == kStoredPictures) stored.insert(name);
      }
      break;
  }
  const fs::path folder = FolderOf(shape, size);
  fs::create_directories(folder);
  fs::copy_file(house.dataFile, folder / "house.txt", fs::copy_options::overwrite_existing);
  testing_support::WriteFileBytes(folder / "house.doc",
                                  testing_support::ZipBytesStoring(parts, stored));
}

// Every template made in a child process: this one never holds them.
void MakeTemplates() {
  Root();  // named after this process, not the child
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot start the process that makes the templates");
  if (child == 0) {
    int status = 0;
    try {
      for (int shape = kSmallParts; shape <= kDeflatedPictures; ++shape) {
        MakeTemplate(static_cast<Shape>(shape), kFull[shape]);
        MakeTemplate(static_cast<Shape>(shape), kFull[shape] / 2);
      }
    } catch (const std::exception& e) {
      std::cerr << "cannot make the templates: " << e.what() << "\n";
      status = 1;
    }
    RemoveWorkloads();
    _exit(status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the templates were not made");
  }
}

struct Measured {
  double clock = 0;  // seconds
  double cpu = 0;
  double peakMiB = 0;
  bool ok = false;
  std::string failure;
};

std::map<std::string, Measured>& Results() {
  static std::map<std::string, Measured> results;
  return results;
}

enum Run { kFill = 0, kCheck = 1, kCheckOneProcessor = 2, kFillAddressLimit = 3 };
const char* const kRunNames[] = {"fill", "--check", "--check on one processor",
                                 "fill under an address-space limit"};

std::string KeyOf(Shape shape, int size, Run run) {
  return std::to_string(shape) + "/" + std::to_string(size) + "/" + std::to_string(run);
}

// The address space that a fill of a long text is given: what it holds (the text about four
// times over) and the room that threads and libraries reserve.
uint64_t AddressLimit(int megabytes) {
  return uint64_t{8} * static_cast<uint64_t>(megabytes) * 1'000'000 + (uint64_t{1} << 30);
}

Measured RunOnce(Shape shape, int size, Run run) {
  const fs::path folder = FolderOf(shape, size);
  std::vector<std::string> argv;
  if (run == kCheckOneProcessor) argv = {"taskset", "-c", "0"};
  if (run == kFillAddressLimit) {
    argv = {"prlimit", "--as=" + std::to_string(AddressLimit(size))};
  }
  argv.push_back(Housefill());
  if (run == kFill || run == kFillAddressLimit) {
    argv.push_back("--force");
    argv.push_back("--output=" + (folder / "house.filled.docx").string());
  } else {
    argv.push_back("--check");
  }
  argv.push_back((folder / "house.txt").string());
  argv.push_back("1");
  const auto start = std::chrono::steady_clock::now();
  const testing_support::ProcessResult result =
      testing_support::RunProcess(argv, std::chrono::seconds(900));
  Measured measured;
  measured.clock = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  measured.cpu = result.cpuSeconds;
  measured.peakMiB = static_cast<double>(result.peakMemoryKiB) / 1024;
  // --check ends 1 when some values find no place: the bundled data file fills every one.
  measured.ok = result.status == 0;
  if (!measured.ok) {
    measured.failure = "status " + std::to_string(result.status) + ": " + result.err.substr(0, 300);
  }
  return measured;
}

void BM_Template(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  const int size = static_cast<int>(state.range(1));
  const auto run = static_cast<Run>(state.range(2));
  Measured measured;
  for (auto _ : state) {
    measured = RunOnce(shape, size, run);
    state.SetIterationTime(measured.clock);
  }
  if (!measured.ok) state.SkipWithError(measured.failure.c_str());
  state.counters["peak_MiB"] = measured.peakMiB;
  state.counters["cpu_s"] = measured.cpu;
  state.SetLabel(std::to_string(size) + " " + kShapeNames[shape] + ", " + kRunNames[run]);
  Results()[KeyOf(shape, size, run)] = measured;
}

void Cases(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
  for (int shape = kSmallParts; shape <= kDeflatedPictures; ++shape) {
    for (const int size : {kFull[shape] / 2, kFull[shape]}) {
      b->Args({shape, size, kFill});
      if (shape == kSmallParts || shape == kStoredPictures) b->Args({shape, size, kCheck});
    }
  }
  b->Args({kSmallParts, kFull[kSmallParts], kCheckOneProcessor});
  b->Args({kLongText, kFull[kLongText], kFillAddressLimit});
}

BENCHMARK(BM_Template)->Apply(Cases);

double TemplateMiB(Shape shape, int size) {
  std::error_code error;
  const auto bytes = fs::file_size(FolderOf(shape, size) / "house.doc", error);
  return error ? 0 : static_cast<double>(bytes) / 1048576;
}

const Measured* Found(Shape shape, int size, Run run) {
  const auto found = Results().find(KeyOf(shape, size, run));
  return found == Results().end() || !found->second.ok ? nullptr : &found->second;
}

// Linear: from half the size to the full size, time at most 2.5 times (a machine that other
// work shares is not steady) and peak memory at most 2.3 times.
void LinearTargets(Shape shape, Run run, std::vector<TargetResult>& targets) {
  const Measured* half = Found(shape, kFull[shape] / 2, run);
  const Measured* full = Found(shape, kFull[shape], run);
  const std::string what = std::string(kRunNames[run]) + " of " + std::to_string(kFull[shape]) +
                           " " + kShapeNames[shape] + " against half as many";
  if (half == nullptr || full == nullptr) {
    targets.push_back({what, "did not run to its end", false});
    return;
  }
  targets.push_back({what + ": time at most 2.5x",
                     Fixed(full->clock, 2) + " s against " + Fixed(half->clock, 2) + " s (" +
                         Fixed(full->clock / half->clock, 2) + "x; processor time " +
                         Fixed(full->cpu, 2) + " s against " + Fixed(half->cpu, 2) + " s)",
                     full->clock <= 2.5 * half->clock});
  targets.push_back({what + ": peak memory at most 2.3x",
                     Fixed(full->peakMiB, 1) + " MiB against " + Fixed(half->peakMiB, 1) +
                         " MiB (" + Fixed(full->peakMiB / half->peakMiB, 2) + "x)",
                     full->peakMiB <= 2.3 * half->peakMiB});
}

// Peak memory within factor times the template file (as it holds it), plus perPartKiB for each
// part beyond the template's own, plus plusMiB.
void MemoryTarget(Shape shape, Run run, double factor, double perPartKiB, double plusMiB,
                  std::vector<TargetResult>& targets) {
  const Measured* full = Found(shape, kFull[shape], run);
  const double templateMiB = TemplateMiB(shape, kFull[shape]);
  const double parts = shape == kSmallParts ? kFull[shape] : 0;
  const double limit = factor * templateMiB + parts * perPartKiB / 1024 + plusMiB;
  std::string what = std::string(kRunNames[run]) + " of " + std::to_string(kFull[shape]) + " " +
                     kShapeNames[shape] + ": peak memory within " + Fixed(factor, 2) +
                     "x the template";
  if (parts != 0) what += " plus " + Fixed(perPartKiB, 1) + " KiB a part";
  targets.push_back({what + " plus " + Fixed(plusMiB, 0) + " MiB",
                     full == nullptr ? "did not run to its end"
                                     : Fixed(full->peakMiB, 1) + " MiB, limit " + Fixed(limit, 1) +
                                           " MiB (the template " + Fixed(templateMiB, 1) + " MiB)",
                     full != nullptr && full->peakMiB <= limit});
}

// One run's time on the clock within factor times another's.
TargetResult ClockWithin(const std::string& what, const Measured* over, const Measured* under,
                         double factor) {
  if (over == nullptr || under == nullptr) return {what, "did not run to its end", false};
  return {what,
          Fixed(over->clock, 2) + " s against " + Fixed(under->clock, 2) + " s (" +
              Fixed(over->clock / under->clock, 2) + "x)",
          over->clock <= factor * under->clock};
}

std::vector<TargetResult> Targets() {
  std::vector<TargetResult> targets;
  for (const Run run : {kFill, kCheck}) LinearTargets(kSmallParts, run, targets);
  // Each part costs the directories (the template's, and the output's while it is written) a
  // few hundred bytes.
  MemoryTarget(kSmallParts, kFill, 2, 1, 64, targets);
  MemoryTarget(kSmallParts, kCheck, 2, 0.5, 64, targets);
  targets.push_back(ClockWithin(
      "--check of 100000 small parts on every processor no slower than on one (10% leeway)",
      Found(kSmallParts, kFull[kSmallParts], kCheck),
      Found(kSmallParts, kFull[kSmallParts], kCheckOneProcessor), 1.1));

  LinearTargets(kHeaders, kFill, targets);

  LinearTargets(kLongText, kFill, targets);
  // The text is held as read, as its model (pugixml's nodes, about the text's size again) and
  // as written.
  const Measured* text = Found(kLongText, kFull[kLongText], kFill);
  const double textMiB = kFull[kLongText] * 1e6 / 1048576;
  targets.push_back({"fill of 80 MB of document.xml: peak memory within 4x the text plus 64 MiB",
                     text == nullptr ? "did not run to its end"
                                     : Fixed(text->peakMiB, 1) + " MiB, limit " +
                                           Fixed(4 * textMiB + 64, 1) + " MiB",
                     text != nullptr && text->peakMiB <= 4 * textMiB + 64});
  const Measured* limited = Found(kLongText, kFull[kLongText], kFillAddressLimit);
  targets.push_back(
      {"fill of 80 MB of document.xml within an address space of " +
           Fixed(static_cast<double>(AddressLimit(kFull[kLongText])) / 1048576, 0) + " MiB",
       limited == nullptr ? Results()[KeyOf(kLongText, kFull[kLongText], kFillAddressLimit)].failure
                          : "filled in " + Fixed(limited->clock, 2) + " s",
       limited != nullptr});

  for (const Shape shape : {kStoredPictures, kDeflatedPictures})
    LinearTargets(shape, kFill, targets);
  LinearTargets(kStoredPictures, kCheck, targets);
  MemoryTarget(kStoredPictures, kFill, 1.25, 0, 64, targets);
  targets.push_back(
      ClockWithin("fill of 200 MB of stored pictures within 1.5x the same pictures deflated",
                  Found(kStoredPictures, kFull[kStoredPictures], kFill),
                  Found(kDeflatedPictures, kFull[kDeflatedPictures], kFill), 1.5));
  return targets;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--housefill=")) {
      bench::Housefill() = arg.substr(std::string("--housefill=").size());
    } else {
      std::cerr << "template_scale_bench: unknown argument " << arg << "\n";
      return 2;
    }
  }
  int status = 1;
  try {
    bench::MakeTemplates();
    bench::TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    status = bench::PrintTargets(bench::Targets()) ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "template_scale_bench: " << e.what() << "\n";
  }
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(bench::Root(), ignored);
  return status;
}
