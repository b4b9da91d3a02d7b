// Any bytes as a data file, filled by each program's layout on the trace backend: every run
// ends, completely, early or with an error that the batch run reports.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "backends/trace/trace_word.h"
#include "datafile/data_file.h"
#include "layouts/flat/flat_layout.h"
#include "layouts/house/house_layout.h"
#include "layouts/layout.h"
#include "layouts/object/object_layout.h"
#include "text/code_page.h"

namespace {

// The data file in memory, under a path that the reader opens like any file.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("data.txt", 0)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  void Set(const uint8_t* data, size_t size) {
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) {
      std::abort();
    }
  }
  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

const text::CodePage& Windows1251() {
  static const text::CodePage codePage("WINDOWS-1251");
  return codePage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile file;
  file.Set(data, size);
  for (const layouts::Layout layout :
       {layouts::house::FillHouseDocument, layouts::flat::FillFlatDocument,
        layouts::object::FillObjectDocument}) {
    for (const char* flag : {"1", ""}) {
      try {
        // A data file that begins as a document is refused as it is opened.
        datafile::DataFile dataFile(file.Path());
        word::TraceWord word([](const std::string&) {});
        word.Connect();
        layouts::FillContext fill{
            dataFile, word, Windows1251(), [] {}, [] { return std::string("16.12.2026"); }, flag};
        layout(fill);
      } catch (const std::exception&) {
        // a clear error, reported by the batch run
      }
    }
  }
  return 0;
}
