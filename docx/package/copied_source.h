// An entry of the template's archive handed to the new archive as it stands.
#pragma once

#include <zip.h>

#include <cstdint>

namespace docx {

// A libzip source for target over the compressed bytes of entry index of source, declaring
// what source's directory says of the entry (its sizes, method, CRC and date): libzip writes
// the bytes as they are and compresses nothing. The entry is opened only while libzip reads it,
// so a package of many parts keeps no more than one open at a time (libzip's own source for an
// entry stays registered with its archive until it is freed). source outlives the source;
// nullptr when libzip cannot make it.
zip_source_t* CopiedEntrySource(zip_t* target, zip_t* source, uint64_t index);

}  // namespace docx
