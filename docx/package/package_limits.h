// How much of a template the engine reads, and how long it lets LibreOffice convert one: the
// bounds that keep time and memory in check on every input.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

#include "docx/package/model_budget.h"

namespace docx {

struct PackageLimits {
  // No part is inflated beyond this (a ZIP bomb declares, or hides, a huge size).
  uint64_t maxPartSize = uint64_t{512} << 20;
  // What all the parts may inflate to together, as the package declares it: each is inflated
  // once when the template is opened, to check it.
  uint64_t maxPackageSize = uint64_t{2} << 30;
  // The parts that a package may hold: Word and LibreOffice write tens of thousands at most,
  // each costing the directory a few hundred bytes and the open and the save a little time.
  uint64_t maxParts = 200'000;
  // A template file larger than this is not read.
  uint64_t maxTemplateSize = uint64_t{512} << 20;
  // What the parsed XML of all the template's parts may cost together (see ModelBudget).
  uint64_t maxModelSize = ModelBudget::kDefaultLimit;
  // How long LibreOffice may take at least to convert a legacy template or make the PDF copy;
  // a larger document is given more (see OfficeTimeLimit).
  std::chrono::seconds conversionTimeLimit{120};
  // Where LibreOffice's work is shown meanwhile (a terminal), or nowhere.
  std::ostream* officeProgress = nullptr;
};

}  // namespace docx
