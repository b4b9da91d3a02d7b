// A new archive written by libzip straight into the output's temporary file.
#pragma once

#include <zip.h>

#include <string>

namespace docx {

// A libzip source that writes a new archive straight into the file of that name (as
// sys::WriteFileWhole names its temporary file), with no temporary file of libzip's own: open it
// with ZIP_TRUNCATE. nullptr with error set when it cannot be made.
zip_source_t* ZipFileSource(const std::string& path, zip_error_t* error);

}  // namespace docx
