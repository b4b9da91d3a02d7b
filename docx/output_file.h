// Writing the filled document: whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace docx {

// Writes bytes to a temporary file in the output's folder and renames it over path. An
// existing file at path is replaced only when force is set (it may hold the user's own edits);
// otherwise PackageError says so and nothing is written. On any failure the temporary file is
// removed and path is left as it was.
void WriteFileWhole(const std::string& path, std::string_view bytes, bool force);

}  // namespace docx
