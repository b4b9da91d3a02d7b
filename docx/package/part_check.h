// Every part of an open archive inflated and checked against its CRC and the size that the
// archive declares, never beyond that size nor the limit: a part that the fill reads, and every
// other, whose compressed bytes the save copies as they stand.
#pragma once

#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

#include "docx/package/package_limits.h"

namespace docx {

// One part inflated into bytes (or only checked, when bytes is null); PackageError naming the
// template and the part when it is damaged or inflates beyond the limit.
void InflateEntry(zip_t* archive, uint64_t index, const std::string& name,
                  const std::string& shownName, const PackageLimits& limits, std::string* bytes);

// The parts at the given indexes checked, as InflateEntry checks them; the first damaged one
// named. The archive is opened once (its one directory): when the parts inflate to megabytes
// together (declaredSize: pictures), the larger ones are inflated on every processor, each
// thread taking its turn at the archive only to read their compressed bytes.
void CheckParts(zip_t* archive, const std::vector<uint64_t>& indexes, uint64_t declaredSize,
                const std::string& shownName, const PackageLimits& limits);

}  // namespace docx
