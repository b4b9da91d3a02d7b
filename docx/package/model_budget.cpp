/*
 * Estimates the memory that a parsed XML part will take and deducts it from a per-template budget.
 * When the estimate exceeds what is left, it throws PackageError and deducts nothing.
 */
#include "docx/package/model_budget.h"

#include <algorithm>

#include "docx/package/package_error.h"
#include "i18n/translation.h"
#include "text/code_page.h"

namespace docx {

uint64_t EstimatedModelSize(std::string_view xml) {
  constexpr uint64_t kNodeSize = 64;
  constexpr uint64_t kAttributeSize = 40;
  // Example: the 10 bytes <a b="1"/> hold one '<' and one '=', so they cost 10 + 64 + 40 = 114.
  const auto tags = static_cast<uint64_t>(std::count(xml.begin(), xml.end(), '<'));
  const auto attributes = static_cast<uint64_t>(std::count(xml.begin(), xml.end(), '='));
  return xml.size() + tags * kNodeSize + attributes * kAttributeSize;
}

void ModelBudget::Charge(std::string_view xml, const std::string& partName,
                         const std::string& shownName) {
  const uint64_t cost = EstimatedModelSize(xml);
  if (cost > left_) {
    // Rounds up to whole MiB, so a single byte shows as 1.
    const auto mib = [](uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); };
    throw PackageError(
        i18n::Tr("the template %1 is refused as unsafe: reading its %2 (%3 MiB of "
                 "XML) would take about %4 MiB of memory, beyond the limit of %5 "
                 "MiB",
                 {shownName, text::ShownUtf8(partName), mib(xml.size()), mib(cost), mib(limit_)}));
  }
  left_ -= cost;
}

}  // namespace docx
