// A checker of the WordprocessingML rules that matter for what the engine writes: the order of
// property elements, what rows and cells hold, ids that must be unique and marks that must be
// matched, balanced fields, blanks kept by xml:space, and the parts of the package that the
// engine leaves alone. A fault reads as one line that names the rule and what breaks it, without
// a position, so that the faults of a filled document compare with those of its template.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace conformance {

// The parts of a package, name -> uncompressed bytes.
using Parts = std::map<std::string, std::string>;

// The faults of one story part (the main document, a header, a footer).
struct StoryCheck {
  std::set<std::string> faults;
  std::vector<std::string> paraIds;  // the w14:paraId values, which the whole document shares
};
StoryCheck CheckStory(std::string_view xml);

// The parts that the engine writes: the main document part, which _rels/.rels names, and the
// headers and footers that its relationships name. Every other part stays as it is.
std::vector<std::string> StoryParts(const Parts& parts);

// What the filled package breaks that its template did not: a fault of a story part that the
// same part of the template lacks, a w14:paraId used twice across the stories, a part missing,
// added or, outside the stories, changed in any byte.
std::vector<std::string> NewFaults(const Parts& templateParts, const Parts& outputParts);

}  // namespace conformance
