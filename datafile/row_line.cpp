#include "datafile/row_line.h"

namespace datafile {

std::vector<std::string> SplitRowLine(std::string_view rowLine, size_t maxValues) {
  std::vector<std::string> values;
  std::string_view rest = rowLine;
  while (!rest.empty() && values.size() < maxValues) {
    const size_t semicolon = rest.find(';');
    values.emplace_back(rest.substr(0, semicolon));
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
  }
  return values;
}

}  // namespace datafile
