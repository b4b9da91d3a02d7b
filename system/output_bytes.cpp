/*
 * Writes bytes into the temporary file in binary, checking the stream once after close so a
 * failure in opening, writing or the final flush raises a PackageError naming the output.
 */
#include <cerrno>
#include <cstring>
#include <fstream>

#include "docx/package/package_error.h"
#include "system/output_file.h"

namespace docx {

void WriteBytesTo(const std::string& temporaryPath, std::string_view bytes,
                  const std::string& path) {
  std::ofstream out(temporaryPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw PackageError(CannotWriteOutput(path, std::strerror(errno)));
}

}  // namespace docx
