// The relationships of a package's parts (its _rels parts): which part each names, as a part
// name, and the part names compared as package readers compare them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "docx/package/model_budget.h"

namespace docx {

// A relationship of the main document part, its target resolved to a part name.
struct Relationship {
  std::string id;
  std::string type;    // the full relationship type URI
  std::string target;  // a part name (no leading slash); the target as written when external
  bool external = false;
};

// Part names are compared without regard to ASCII case, as package readers do.
std::string FoldPartName(std::string_view name);
// The relationships part of a part: word/document.xml -> word/_rels/document.xml.rels.
std::string RelationshipsPartOf(std::string_view partName);
// The folder of a part, with its slash: word/document.xml -> word/; empty at the root.
std::string FolderOf(std::string_view partName);

// The relationships of a _rels part (partName) that belongs to a part in folder, its targets
// resolved from there; its XML drawn from budget. PackageError naming the part and the
// template (shownName) when it is not well-formed.
std::vector<Relationship> ParseRelationships(const std::string& xml, std::string_view folder,
                                             const std::string& partName,
                                             const std::string& shownName, ModelBudget& budget);

}  // namespace docx
