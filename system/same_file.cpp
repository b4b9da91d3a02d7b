/*
 * Tells whether two names lead to one file.
 */
#include "system/same_file.h"

#include <filesystem>
#include <system_error>

namespace sys {

bool SameFile(const std::string& path, const std::string& other) {
  std::error_code error;
  // With error given, a name that leads nowhere makes equivalent return false instead of throwing.
  return !other.empty() && (path == other || std::filesystem::equivalent(path, other, error));
}

}  // namespace sys
