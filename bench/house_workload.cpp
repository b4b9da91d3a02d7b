#include "bench/house_workload.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/docx_fixture.h"
#include "tests/test_support.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

std::map<std::pair<int, RowText>, std::unique_ptr<HouseWorkload>>& Workloads() {
  static std::map<std::pair<int, RowText>, std::unique_ptr<HouseWorkload>> workloads;
  return workloads;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end == std::string::npos ? end : end - start));
    start = end == std::string::npos ? bytes.size() : end + 2;
  }
  return lines;
}

// The bundled house data file with section #3 replaced by `rows` row lines, each like the
// bundled first one with its own point number ("н1", "н2", ...; with breaks "н1\tа",
// "н2\vа", "н3\fа", ...).
std::string DataFileWithRows(int rows, RowText text) {
  const std::vector<std::string> lines =
      SplitLines(testing_support::ReadFileBytes(fs::path(FILL_EXAMPLES_DIR) / "house/house.txt"));
  std::string bytes;
  size_t i = 0;
  for (; i < lines.size() && lines[i] != "#3"; ++i) bytes += lines[i] + "\r\n";
  if (i + 1 >= lines.size()) throw std::runtime_error("the bundled house data file has no #3");
  const std::string& model = lines[i + 1];
  const size_t numberAt = model.find_first_of("0123456789");
  const std::string letter = model.substr(0, numberAt);
  const std::string rest = model.substr(model.find(';'));
  bytes += "#3\r\n";
  constexpr const char* kBreaks[] = {"\t\xE0", "\v\xE0", "\f\xE0"};  // and "а"
  for (int row = 1; row <= rows; ++row) {
    bytes += letter + std::to_string(row);
    if (text == RowText::kBreaks) bytes += kBreaks[row % 3];
    bytes += rest + "\r\n";
  }
  ++i;
  while (i < lines.size() && !lines[i].starts_with('#')) ++i;  // the bundled rows
  for (; i < lines.size(); ++i) bytes += lines[i] + "\r\n";
  return bytes;
}

}  // namespace

const HouseWorkload& HouseWorkloadWithRows(int rows, RowText text) {
  std::unique_ptr<HouseWorkload>& made = Workloads()[{rows, text}];
  if (made) return *made;
  made = std::make_unique<HouseWorkload>();
  made->folder = fs::temp_directory_path() /
                 ("fill-bench-" + std::to_string(getpid()) + "-" + std::to_string(rows) +
                  (text == RowText::kBreaks ? "-breaks" : ""));
  fs::create_directories(made->folder);
  made->dataFile = made->folder / "house.txt";
  made->templ = made->folder / "house.doc";
  made->output = made->folder / "house.filled.docx";
  fs::copy_file(fs::path(FILL_EXAMPLES_DIR) / "house/house.doc", made->templ,
                fs::copy_options::overwrite_existing);
  std::ofstream(made->dataFile, std::ios::binary) << DataFileWithRows(rows, text);
  return *made;
}

void RemoveWorkloads() {
  for (auto& [key, workload] : Workloads()) {
    std::error_code ignored;
    fs::remove_all(workload->folder, ignored);
  }
  Workloads().clear();
}

}  // namespace bench
