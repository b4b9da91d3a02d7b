// The package's content types ([Content_Types].xml) as the output needs them: the main part
// declared as the kind of document that the output's name asks for, and a VBA project, which
// only a macro-enabled package may hold, left out of any other.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "docx/package/package.h"

namespace docx {

enum class DocumentKind { kDocument, kMacroEnabledDocument, kTemplate, kMacroEnabledTemplate };

// Whether a part of that content type is WordprocessingML that an office lays out as text: the
// main part, headers, footers, notes, comments, styles and the like; not pictures, embedded
// files, themes or charts.
bool IsWordprocessingType(std::string_view type);

// The content type of each named part as [Content_Types].xml (its bytes) declares it: its
// Override, else the Default of its extension; empty where none, or for every part when the
// XML cannot be parsed.
std::vector<std::string> DeclaredTypes(std::string contentTypesXml,
                                       const std::vector<std::string>& partNames);

// The kind that a file's name asks for, as Word reads it from the extension (without regard to
// case): .docm, .dotx, .dotm; any other name a document (.docx).
DocumentKind KindForName(std::string_view path);

// What the package changes to be written as a document of that kind: the parts that change
// (name -> bytes as they now read; [Content_Types].xml, the main part's relationships) and the
// parts left out. A package that already is of that kind changes nothing.
struct KindChange {
  std::map<std::string, std::string> changedParts;
  std::set<std::string> droppedParts;
  bool macrosDropped = false;  // a VBA project was left out
};
// The parts read to be changed draw on budget, what the template's model has left of it (see
// Document::BudgetLeft). PackageError when a part that must change cannot be read, or would
// cost more than is left.
KindChange ChangeToKind(const Package& package, DocumentKind kind, ModelBudget budget);

// Reads and judges, when the template is opened, every part that a later ChangeToKind reads,
// with the budget that the template's model leaves then: a template whose save would fail on
// one of its own parts is refused at once (PackageError naming the part), so that a fill and a
// check refuse it alike and no save fails on the template.
void RequireChangeableKind(const Package& package, const ModelBudget& budget);

}  // namespace docx
