/*
 * Turns a _rels part into Relationship records whose targets are part names, and derives the names
 * a package uses to find parts. FolderOf and RelationshipsPartOf build the path of a part's _rels
 * part from the part's own name. ParseRelationships charges the XML to the budget, parses it with
 * pugixml and resolves each internal target with ResolveTarget against the folder of the part that
 * owns the relationships. FoldPartName gives the case-folded form under which part names are
 * compared.
 */
#include "docx/package/relationships.h"

#include <pugixml.hpp>

#include "docx/package/package_error.h"
#include "i18n/translation.h"
#include "text/code_page.h"
#include "text/hex_digit.h"

namespace docx {

using i18n::Tr;
using text::HexDigit;

// Only the ASCII letters A to Z are lowered; every other byte, including those of UTF-8
// characters, stays as it is, so "Word/Document.XML" folds to "word/document.xml".
std::string FoldPartName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::string FolderOf(std::string_view partName) {
  // With no slash the part is at the root and the folder is empty; otherwise the slash is kept, so
  // folder plus file name rebuilds the part name.
  const size_t slash = partName.rfind('/');
  return std::string(slash == std::string_view::npos ? "" : partName.substr(0, slash + 1));
}

std::string RelationshipsPartOf(std::string_view partName) {
  const std::string folder = FolderOf(partName);
  // The file name is whatever follows the folder, so "document.xml" at the root gives
  // "_rels/document.xml.rels".
  return folder + "_rels/" + std::string(partName.substr(folder.size())) + ".rels";
}

namespace {

// A relationship's target, relative to the folder of the part that holds the relationship, as
// a part name: "../media/a%20b.png" from "word/" is "media/a b.png".
std::string ResolveTarget(std::string_view folder, std::string_view target) {
  // A fragment or query is cut off before resolving, so "a.png#x" names the part a.png.
  target = target.substr(0, target.find_first_of("#?"));
  // A target that begins with a slash is taken from the package root, and the folder is ignored.
  std::string path = target.substr(0, 1) == "/" ? std::string(target.substr(1))
                                                : std::string(folder) + std::string(target);
  std::vector<std::string> segments;
  size_t from = 0;
  for (;;) {
    const size_t slash = path.find('/', from);
    std::string segment = path.substr(from, slash == std::string::npos ? slash : slash - from);
    // ".." drops the last segment, so "word/" plus "../media/x" gives "media/x". At the root there
    // is nothing to drop, and ".." is ignored. Empty segments from doubled slashes, and ".", are
    // skipped.
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(std::move(segment));
    }
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  std::string name;
  for (const std::string& segment : segments) {
    if (!name.empty()) name += '/';
    for (size_t i = 0; i < segment.size(); ++i) {
      // A percent escape is decoded only when two hex digits follow it; a lone "%" or "%4" at the
      // end is kept as written.
      if (segment[i] == '%' && i + 2 < segment.size() && HexDigit(segment[i + 1]) >= 0 &&
          HexDigit(segment[i + 2]) >= 0) {
        name += static_cast<char>(HexDigit(segment[i + 1]) * 16 + HexDigit(segment[i + 2]));
        i += 2;
      } else {
        name += segment[i];
      }
    }
  }
  return name;
}

}  // namespace

std::vector<Relationship> ParseRelationships(const std::string& xml, std::string_view folder,
                                             const std::string& partName,
                                             const std::string& shownName, ModelBudget& budget) {
  // The XML is charged against the budget before it is parsed.
  budget.Charge(xml, partName, shownName);
  pugi::xml_document dom;
  if (!dom.load_buffer(xml.data(), xml.size())) {
    throw PackageError(Tr("the template %1 is damaged: its %2 is not well-formed XML",
                          {shownName, text::ShownUtf8(partName)}));
  }
  std::vector<Relationship> relationships;
  for (pugi::xml_node node : dom.document_element().children()) {
    std::string_view element = node.name();
    // Any namespace prefix is dropped, so Relationship is matched under any prefix; every other
    // element is skipped.
    element =
        element.substr(element.find(':') == std::string_view::npos ? 0 : element.find(':') + 1);
    if (element != "Relationship") continue;
    Relationship relationship;
    relationship.id = node.attribute("Id").value();
    relationship.type = node.attribute("Type").value();
    // Only TargetMode "External" keeps the target as written. pugixml reads a missing attribute as
    // an empty string.
    relationship.external = std::string_view(node.attribute("TargetMode").value()) == "External";
    const char* target = node.attribute("Target").value();
    relationship.target = relationship.external ? target : ResolveTarget(folder, target);
    relationships.push_back(std::move(relationship));
  }
  return relationships;
}

}  // namespace docx
