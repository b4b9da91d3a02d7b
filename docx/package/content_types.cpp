#include "docx/package/content_types.h"

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "docx/package/model_budget.h"
#include "docx/package/xml_part.h"
#include "i18n/translation.h"

namespace docx {
namespace {

using i18n::Tr;

constexpr const char* kContentTypesPart = "[Content_Types].xml";
constexpr std::string_view kVbaProjectRelationship = "/relationships/vbaProject";

std::string_view MainPartType(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::kMacroEnabledDocument:
      return "application/vnd.ms-word.document.macroEnabled.main+xml";
    case DocumentKind::kTemplate:
      return "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
    case DocumentKind::kMacroEnabledTemplate:
      return "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
    case DocumentKind::kDocument:
      break;
  }
  return "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
}

bool HoldsMacros(DocumentKind kind) {
  return kind == DocumentKind::kMacroEnabledDocument || kind == DocumentKind::kMacroEnabledTemplate;
}

// The parts of a VBA project: the project, its signatures and Word's data about it.
bool IsVbaType(std::string_view type) {
  return type.starts_with("application/vnd.ms-office.vbaProject") ||
         type == "application/vnd.ms-word.vbaData+xml";
}

std::string_view LocalName(pugi::xml_node node) {
  const std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string ExtensionOf(std::string_view partName) {
  const size_t dot = partName.rfind('.');
  if (dot == std::string_view::npos || partName.find('/', dot) != std::string_view::npos) return {};
  return FoldPartName(partName.substr(dot + 1));
}

// A part of the package parsed in place, out of what the template's model budget has left.
void Parse(pugi::xml_document& dom, std::string& xml, const std::string& name,
           const Package& package, ModelBudget& budget) {
  budget.Charge(xml, name, package.ShownName());
  ParsePart(dom, xml, name, package.ShownName());
}

// [Content_Types].xml as read, with each part's type: its Override, else the Default of its
// extension.
struct ContentTypes {
  std::string xml;  // parsed in place
  pugi::xml_document dom;
  pugi::xml_node root;
  std::map<std::string, pugi::xml_node> overrides;  // folded part name
  std::map<std::string, pugi::xml_node> defaults;   // folded extension

  std::string_view TypeOf(const std::string& folded) const {
    if (auto found = overrides.find(folded); found != overrides.end()) {
      return found->second.attribute("ContentType").value();
    }
    if (auto found = defaults.find(ExtensionOf(folded)); found != defaults.end()) {
      return found->second.attribute("ContentType").value();
    }
    return {};
  }
};

void IndexContentTypes(ContentTypes& types) {
  types.root = types.dom.document_element();
  for (pugi::xml_node entry : types.root.children()) {
    if (LocalName(entry) == "Override") {
      std::string_view name = entry.attribute("PartName").value();
      if (name.starts_with('/')) name.remove_prefix(1);
      types.overrides.emplace(FoldPartName(name), entry);
    } else if (LocalName(entry) == "Default") {
      types.defaults.emplace(FoldPartName(entry.attribute("Extension").value()), entry);
    }
  }
}
void ReadContentTypes(ContentTypes& types, const Package& package, ModelBudget& budget) {
  types.xml = package.ReadPart(kContentTypesPart);
  Parse(types.dom, types.xml, kContentTypesPart, package, budget);
  IndexContentTypes(types);
}

// The main part declared as the kind asks; whether its declaration changed.
bool DeclareMainPart(ContentTypes& types, const Package& package, DocumentKind kind) {
  const std::string main = FoldPartName(package.MainPartName());
  const std::string_view mainType = MainPartType(kind);
  if (types.TypeOf(main) == mainType) return false;
  pugi::xml_node entry =
      types.overrides.count(main) != 0 ? types.overrides.at(main) : pugi::xml_node();
  if (!entry) {
    const std::string_view rootName = types.root.name();
    const std::string prefix(rootName.substr(0, rootName.size() - LocalName(types.root).size()));
    entry = types.root.append_child((prefix + "Override").c_str());
    entry.append_attribute("PartName").set_value(("/" + package.MainPartName()).c_str());
    entry.append_attribute("ContentType");
  }
  entry.attribute("ContentType").set_value(std::string(mainType).c_str());
  return true;
}

// The VBA project's parts, the project that the main part relates, and their relationships
// (folded); never what makes the package a document, whatever a damaged package calls it.
std::set<std::string> VbaParts(const ContentTypes& types, const Package& package) {
  std::set<std::string> dropped;
  for (const std::string& part : package.FoldedPartNames()) {
    if (IsVbaType(types.TypeOf(part))) dropped.insert(part);
  }
  for (const Relationship& r : package.MainPartRelationships()) {
    if (!r.external && std::string_view(r.type).ends_with(kVbaProjectRelationship) &&
        package.HasPart(r.target)) {
      dropped.insert(FoldPartName(r.target));
    }
  }
  const std::set<std::string> project = dropped;
  for (const std::string& part : project) {
    const std::string relationships = FoldPartName(RelationshipsPartOf(part));
    if (package.HasPart(relationships)) dropped.insert(relationships);
  }
  const std::string main = FoldPartName(package.MainPartName());
  for (const std::string& kept : {main, FoldPartName(RelationshipsPartOf(main)),
                                  FoldPartName(kContentTypesPart), std::string("_rels/.rels")}) {
    dropped.erase(kept);
  }
  return dropped;
}

// The declarations of the parts left out, and of VBA types, removed; whether any was.
bool RemoveVbaTypes(ContentTypes& types, const std::set<std::string>& dropped) {
  bool removed = false;
  for (const auto& [name, entry] : types.overrides) {
    if (dropped.count(name) != 0 || IsVbaType(entry.attribute("ContentType").value())) {
      types.root.remove_child(entry);
      removed = true;
    }
  }
  // What had a VBA type by its extension is left out: the Default serves no part now.
  for (const auto& [extension, entry] : types.defaults) {
    if (IsVbaType(entry.attribute("ContentType").value())) {
      types.root.remove_child(entry);
      removed = true;
    }
  }
  return removed;
}

// The main part's relationships to what is left out go with it: its _rels part as it then
// reads, when any does.
std::optional<std::string> RelationshipsWithout(const std::set<std::string>& dropped,
                                                const Package& package, ModelBudget& budget) {
  std::set<std::string> ids;
  for (const Relationship& r : package.MainPartRelationships()) {
    if (!r.external && dropped.count(FoldPartName(r.target)) != 0) ids.insert(r.id);
  }
  const std::string relationshipsName = RelationshipsPartOf(package.MainPartName());
  if (ids.empty() || !package.HasPart(relationshipsName)) return std::nullopt;
  std::string relationshipsXml = package.ReadPart(relationshipsName);
  pugi::xml_document relationships;
  Parse(relationships, relationshipsXml, relationshipsName, package, budget);
  for (pugi::xml_node r = relationships.document_element().first_child(); r;) {
    const pugi::xml_node next = r.next_sibling();
    if (ids.count(r.attribute("Id").value()) != 0) r.parent().remove_child(r);
    r = next;
  }
  return PrintPart(relationships);
}

}  // namespace

bool IsWordprocessingType(std::string_view type) {
  // The macro-enabled main parts are Word's own types.
  return type.starts_with("application/vnd.openxmlformats-officedocument.wordprocessingml.") ||
         (type.starts_with("application/vnd.ms-word.") && type.ends_with(".main+xml"));
}

std::vector<std::string> DeclaredTypes(std::string contentTypesXml,
                                       const std::vector<std::string>& partNames) {
  ContentTypes types;
  std::vector<std::string> declared(partNames.size());
  if (!types.dom.load_buffer_inplace(contentTypesXml.data(), contentTypesXml.size())) {
    return declared;
  }
  IndexContentTypes(types);
  for (size_t i = 0; i < partNames.size(); ++i) {
    declared[i] = types.TypeOf(FoldPartName(partNames[i]));
  }
  return declared;
}

DocumentKind KindForName(std::string_view path) {
  const std::string extension = ExtensionOf(path);
  if (extension == "docm") return DocumentKind::kMacroEnabledDocument;
  if (extension == "dotx") return DocumentKind::kTemplate;
  if (extension == "dotm") return DocumentKind::kMacroEnabledTemplate;
  return DocumentKind::kDocument;
}

KindChange ChangeToKind(const Package& package, DocumentKind kind, ModelBudget budget) {
  KindChange change;
  if (!package.HasPart(kContentTypesPart)) return change;  // nothing says what any part is
  ContentTypes types;
  ReadContentTypes(types, package, budget);
  bool typesChanged = DeclareMainPart(types, package, kind);
  if (!HoldsMacros(kind)) {
    change.droppedParts = VbaParts(types, package);
    change.macrosDropped = !change.droppedParts.empty();
    typesChanged = RemoveVbaTypes(types, change.droppedParts) || typesChanged;
    if (std::optional<std::string> relationships =
            RelationshipsWithout(change.droppedParts, package, budget)) {
      change.changedParts.emplace(RelationshipsPartOf(package.MainPartName()),
                                  std::move(*relationships));
    }
  }
  if (typesChanged) change.changedParts.emplace(kContentTypesPart, PrintPart(types.dom));
  return change;
}

void RequireChangeableKind(const Package& package, const ModelBudget& budget) {
  // A document is the kind that changes most: its content types, and the main part's
  // relationships when a VBA project is left out. Every other kind reads the content types
  // alone.
  ChangeToKind(package, DocumentKind::kDocument, budget);
}

}  // namespace docx
