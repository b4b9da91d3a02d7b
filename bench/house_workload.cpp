#include "bench/house_workload.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "tests/support/docx_fixture.h"
#include "tests/support/house_rows.h"
#include "tests/support/test_support.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

std::map<std::pair<int, RowText>, std::unique_ptr<HouseWorkload>>& Workloads() {
  static std::map<std::pair<int, RowText>, std::unique_ptr<HouseWorkload>> workloads;
  return workloads;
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
  std::ofstream(made->dataFile, std::ios::binary) << testing_support::HouseDataWithRows(
      testing_support::ReadFileBytes(fs::path(FILL_EXAMPLES_DIR) / "house/house.txt"), rows,
      text == RowText::kBreaks);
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
