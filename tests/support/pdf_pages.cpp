/*
 * Renders a PDF with pdftoppm into grey PGM files in a temporary folder, reads each into a
 * PagePicture, and compares two page lists. A pixel is dark when its value is below 160 of 255.
 * The comparison first checks page count and sizes, then looks for a dark pixel in one page with
 * no dark pixel of the other within one pixel, in both directions.
 */
#include "tests/support/pdf_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/process_run.h"
#include "tests/support/test_support.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// A binary PGM (P5, 8 bits) as pdftoppm writes it.
PagePicture ReadPgm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  PagePicture page;
  in >> magic >> page.width >> page.height >> maxValue;
  // Skips the single whitespace byte between the header's maximum value and the pixel data.
  in.get();
  // Any other header or a non-positive size gives an empty page, which PageDifference reports as
  // of another size.
  if (magic != "P5" || maxValue != 255 || page.width <= 0 || page.height <= 0) return {};
  page.pixels.resize(static_cast<size_t>(page.width) * page.height);
  in.read(reinterpret_cast<char*>(page.pixels.data()),
          static_cast<std::streamsize>(page.pixels.size()));
  return page;
}

bool Dark(const PagePicture& page, int x, int y) {
  return page.pixels[static_cast<size_t>(y) * page.width + x] < 160;
}

// The first dark pixel of a that b has no dark pixel within a pixel of, as "x,y"; else empty.
std::string Unmatched(const PagePicture& a, const PagePicture& b) {
  // Scans row by row, so the reported pixel is the topmost, then leftmost, one without a match.
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (!Dark(a, x, y)) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy) {
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int nx = x + dx;
          const int ny = y + dy;
          // The 3 by 3 neighbourhood is clipped to b's bounds: a dark pixel of a at 10,5 is
          // matched by a dark pixel of b at 11,4.
          near = nx >= 0 && ny >= 0 && nx < b.width && ny < b.height && Dark(b, nx, ny);
        }
      }
      if (!near) return std::to_string(x) + "," + std::to_string(y);
    }
  }
  return {};
}

}  // namespace

std::vector<PagePicture> RenderPages(const fs::path& pdf, int dpi) {
  const TempFolder folder;
  const ProcessResult run = RunProcess({"pdftoppm", "-gray", "-r", std::to_string(dpi),
                                        pdf.string(), (folder.Path() / "page").string()},
                                       std::chrono::seconds(300));
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder.Path())) files.push_back(entry.path());
  // page-01.pgm ... page-10.pgm: as many digits each, so the names sort as the pages do.
  std::sort(files.begin(), files.end());
  std::vector<PagePicture> pages;
  for (const fs::path& file : files) pages.push_back(ReadPgm(ReadFileBytes(file)));
  return pages;
}

std::string PageDifference(const std::vector<PagePicture>& expected,
                           const std::vector<PagePicture>& actual) {
  // A differing page count is reported before any page is compared.
  if (expected.size() != actual.size()) {
    return std::to_string(actual.size()) + " pages, not " + std::to_string(expected.size());
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string page = "page " + std::to_string(i + 1) + ": ";
    const PagePicture& e = expected[i];
    const PagePicture& a = actual[i];
    if (e.width != a.width || e.height != a.height || e.pixels.empty()) {
      return page + "of another size";
    }
    // Both directions are needed: a page missing strokes passes the check of a against b, and one
    // with extra strokes passes the other.
    if (const std::string at = Unmatched(e, a); !at.empty()) return page + "nothing drawn at " + at;
    if (const std::string at = Unmatched(a, e); !at.empty()) return page + "more drawn at " + at;
  }
  return {};
}

}  // namespace testing_support
