// The directory of an OLE2 compound file (a Word 97-2003 document, or a password-protected
// .docx, whose EncryptedPackage stream holds the package), read only as far as telling what a
// template is before anything converts it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docx {

// The names of the streams and storages at the root of the compound file, in no particular
// order (UTF-16 names with their non-ASCII characters as '?'), or nothing when the bytes are no
// compound file that can be read: the reader follows no sector chain beyond the file, none
// twice, and reads at most a bounded directory.
std::optional<std::vector<std::string>> CompoundFileRootNames(std::string_view file);

}  // namespace docx
