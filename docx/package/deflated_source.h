// A part deflated already (on every processor, see DeflateInBlocks) handed to libzip as it is.
#pragma once

#include <zip.h>

#include "docx/package/parallel_deflate.h"

namespace docx {

// A libzip source over a part deflated already: libzip writes its bytes as they are, as
// method 8 with the part's CRC and size, and deflates nothing itself. The part outlives the
// source; nullptr when libzip cannot make it.
zip_source_t* DeflatedSourceOf(zip_t* archive, const DeflatedPart& part);

}  // namespace docx
