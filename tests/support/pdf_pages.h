// The pages of a PDF as pictures (poppler's pdftoppm), compared as a reader would see them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// One page in grey, one byte a pixel, rows from the top.
struct PagePicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

// Every page of the PDF rendered at dpi, in order (gtest failures when pdftoppm fails).
std::vector<PagePicture> RenderPages(const std::filesystem::path& pdf, int dpi);

// Empty when the two PDFs have the same pages: as many, each of the same size, and every dark
// pixel of either with a dark pixel of the other at most one pixel away (a line drawn a pixel
// higher or lower); otherwise what differs first ("page 3: ...").
std::string PageDifference(const std::vector<PagePicture>& expected,
                           const std::vector<PagePicture>& actual);

}  // namespace testing_support
