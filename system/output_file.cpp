// What both platforms share in writing the output: the folder check and the bytes written.
#include "system/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace sys {

void RefuseFolderOutput(const std::string& path, const std::string& shownPath) {
  std::error_code error;
  // An empty path has no last character and falls through to the folder test.
  const char last = path.empty() ? '\0' : path.back();
  // '/' is taken on every platform, along with the platform's preferred separator.
  const bool separator = last == '/' || last == std::filesystem::path::preferred_separator;
  // The error code keeps a missing or unreadable path from throwing; it then counts as no folder.
  if (separator || std::filesystem::is_directory(path, error)) {
    throw OutputError(i18n::Tr(
        "the output %1 names a folder; the filled document needs a file name", {shownPath}));
  }
}

void WriteBytesTo(const std::string& temporaryPath, std::string_view bytes,
                  const std::string& shownPath) {
  std::ofstream out(temporaryPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream's state after close covers a failed open, write or flush alike.
  if (!out) throw OutputError(CannotWriteOutput(shownPath, std::strerror(errno)));
}

}  // namespace sys
