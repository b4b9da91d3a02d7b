/*
 * Walks the PATH folder by folder and returns the first folder joined with the name whose file is
 * executable and not a directory.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "system/program_path.h"

namespace sys {

std::string FindOnPath(const std::string& program) {
  namespace fs = std::filesystem;
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (true) {
    const size_t colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    // An empty piece, as in "a::b" or at an end, is skipped rather than read as the current
    // folder; an unset PATH finds nothing.
    if (!folder.empty()) {
      const fs::path candidate = fs::path(folder) / program;
      if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) {
        return candidate.string();
      }
    }
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace sys
