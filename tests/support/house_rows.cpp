/*
 * Builds a house data file by copying the bundled lines up to "#3", writing the generated rows
 * modelled on the first row after it, skipping the bundled rows, and copying every line from the
 * next '#' on.
 */
#include "tests/support/house_rows.h"

#include <stdexcept>
#include <vector>

namespace testing_support {
namespace {

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    // Lines split on CR LF only; with no CR LF left, substr takes the rest, and a file ending in
    // CR LF gives no empty last line.
    lines.push_back(bytes.substr(start, end == std::string::npos ? end : end - start));
    start = end == std::string::npos ? bytes.size() : end + 2;
  }
  return lines;
}

}  // namespace

std::string HouseDataWithRows(const std::string& bundled, int rows, bool breaks) {
  const std::vector<std::string> lines = SplitLines(bundled);
  std::string bytes;
  size_t i = 0;
  for (; i < lines.size() && lines[i] != "#3"; ++i) bytes += lines[i] + "\r\n";
  // Throws as well when "#3" is the last line, since no model row follows it.
  if (i + 1 >= lines.size()) throw std::runtime_error("the house data file has no #3");
  const std::string& model = lines[i + 1];
  // The model's part before its first digit becomes each row's letter, and its part from the first
  // ';' is repeated after the number.
  const size_t numberAt = model.find_first_of("0123456789");
  const std::string letter = model.substr(0, numberAt);
  const std::string rest = model.substr(model.find(';'));
  bytes += "#3\r\n";
  constexpr const char* kBreaks[] = {"\t\xE0", "\v\xE0", "\f\xE0"};  // and "а"
  for (int row = 1; row <= rows; ++row) {
    bytes += letter + std::to_string(row);
    // row % 3 gives row 1 the vertical tab, row 2 the form feed and row 3 the tab, then round
    // again.
    if (breaks) bytes += kBreaks[row % 3];
    bytes += rest + "\r\n";
  }
  ++i;
  while (i < lines.size() && !lines[i].starts_with('#')) ++i;  // the bundled rows
  for (; i < lines.size(); ++i) bytes += lines[i] + "\r\n";
  return bytes;
}

}  // namespace testing_support
