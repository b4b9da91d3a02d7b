// What the parsed XML of one template may cost in memory. Every XML part the engine parses (the
// relationship parts, the main part, headers, footers and notes) draws on one budget, charged
// before the part is parsed, so that no template, however its parts are shaped, takes more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace docx {

// The estimate that the budget counts, in bytes: the text itself, and a node for every element
// and text (about one per '<', 64 bytes each), a record for every attribute (one per '=', 40
// bytes each). A part of tiny elements costs some 17 bytes per byte of XML; Word documents 4 to
// 6 (the largest seen, 12.6 MB of XML, about 62 MiB).
uint64_t EstimatedModelSize(std::string_view xml);

class ModelBudget {
 public:
  static constexpr uint64_t kDefaultLimit = uint64_t{1} << 30;

  explicit ModelBudget(uint64_t limit = kDefaultLimit) : limit_(limit), left_(limit) {}

  // Takes what parsing xml would cost out of what is left; PackageError naming the template
  // (shownName) and the part, and nothing taken, when it would cost more.
  void Charge(std::string_view xml, const std::string& partName, const std::string& shownName);

  uint64_t Limit() const { return limit_; }
  uint64_t Left() const { return left_; }

 private:
  uint64_t limit_;
  uint64_t left_;
};

}  // namespace docx
