/*
 * Loads the main part and the header, footer and notes parts into pugixml DOMs, refusing any that
 * is over the budget, has the wrong root or nests too deeply, and indexes top-level tables, their
 * rows and bookmarks. Tables and rows are keyed by node pointer, bookmarks by case-folded name. A
 * story part that adds no bookmark is dropped once its highest markup id is noted; a kept one
 * remembers its printed XML, which ChangedStoryParts compares against. Callers that add or remove
 * rows or tables must report it through IndexInsertedRow and ForgetTablesWithin, or the indexes
 * point at the wrong nodes.
 */
#include "docx/wordml/document.h"

#include <algorithm>
#include <cstdlib>

#include "docx/package/package_error.h"
#include "docx/package/xml_part.h"
#include "docx/wordml/wordml.h"
#include "i18n/translation.h"
#include "text/bookmark_name.h"
#include "text/code_page.h"

namespace docx {
namespace {

void RequireSaneNesting(const pugi::xml_document& dom, const std::string& partName,
                        const std::string& shownName) {
  // The walker stops the traversal at the first node deeper than this, so a part 10,000 levels
  // deep costs no more than one 257 levels deep.
  constexpr int kMaxDepth = 256;
  struct Walker : pugi::xml_tree_walker {
    bool tooDeep = false;
    bool for_each(pugi::xml_node&) override {
      tooDeep = depth() > kMaxDepth;
      return !tooDeep;
    }
  } walker;
  // traverse is not const, but the walker only reads depth().
  const_cast<pugi::xml_document&>(dom).traverse(walker);
  if (walker.tooDeep) {
    throw PackageError(
        i18n::Tr("the template %1 is refused as unsafe: its %2 nests elements "
                 "more than %3 levels deep",
                 {shownName, text::ShownUtf8(partName), std::to_string(kMaxDepth)}));
  }
}

// The highest w:id of revisions, marks and content controls under root, or -1 when none.
long long HighestMarkupId(pugi::xml_node root) {
  long long highest = -1;
  for (pugi::xml_node node = root; node; node = wml::NextInOrder(node, root)) {
    // A revision or a mark has its id as an attribute, a content control as w:id/@w:val.
    const char* id =
        (wml::Is(node, "w:id") ? node.attribute("w:val") : node.attribute("w:id")).value();
    // Only an id that is wholly decimal counts: "12a" leaves stop on 'a' and an empty value leaves
    // stop at id, so both are skipped.
    char* stop = nullptr;
    const long long value = std::strtoll(id, &stop, 10);
    // Ids beyond 2^62 cannot meet the ones counted up from below them.
    if (stop != id && *stop == '\0' && value < (1LL << 62)) highest = std::max(highest, value);
  }
  return highest;
}

}  // namespace

Document::Document(std::string documentXml, std::string shownName, ModelBudget budget)
    : xml_(std::move(documentXml)), shownName_(std::move(shownName)), budget_(budget) {
  // Charged before parsing, so a part beyond the budget is refused before its DOM is built.
  budget_.Charge(xml_, "word/document.xml", shownName_);
  // The DOM points into xml_, which is declared before dom_ and so outlives it.
  ParsePart(dom_, xml_, "word/document.xml", shownName_);
  pugi::xml_node root = dom_.document_element();
  if (!wml::Is(root, "w:document")) {
    throw PackageError(
        i18n::Tr("the template %1 is no Word document: its word/document.xml has "
                 "the root element <%2>, not <w:document>",
                 {shownName_, text::ShownUtf8(root.name())}));
  }
  body_ = root.child("w:body");
  if (!body_) {
    throw PackageError(
        i18n::Tr("the template %1 has no document body in word/document.xml", {shownName_}));
  }
  // Checked before IndexTables, which recurses into block wrappers.
  RequireSaneNesting(dom_, "word/document.xml", shownName_);
  IndexTables(body_);
  IndexBookmarks(body_);
}

void Document::AddStoryPart(const std::string& partName, std::string xml) {
  auto story = std::make_unique<StoryPart>();
  story->name = partName;
  story->xml = std::move(xml);
  budget_.Charge(story->xml, partName, shownName_);
  ParsePart(story->dom, story->xml, partName, shownName_);
  const pugi::xml_node root = story->dom.document_element();
  if (!wml::Is(root, "w:hdr") && !wml::Is(root, "w:ftr") && !wml::Is(root, "w:footnotes") &&
      !wml::Is(root, "w:endnotes")) {
    throw PackageError(
        i18n::Tr("the template %1 is damaged: its %2 has the root element <%3>, "
                 "not a header, a footer or notes",
                 {shownName_, text::ShownUtf8(partName), text::ShownUtf8(root.name())}));
  }
  RequireSaneNesting(story->dom, partName, shownName_);
  // A name already indexed keeps the earlier bookmark, so a part whose bookmarks all clash counts
  // as adding none.
  const size_t indexedBefore = bookmarks_.size() + fallbackCopies_.size();
  IndexBookmarks(root);
  if (bookmarks_.size() + fallbackCopies_.size() == indexedBefore) {
    // No request reaches a part that adds no bookmark: it is kept byte for byte, and only its
    // highest markup id stays, so that many such parts cost no memory each.
    highestLetGoId_ = std::max(highestLetGoId_, HighestMarkupId(root));
    return;
  }
  // What the indexing moved is no change of the part.
  story->loaded = PrintPart(story->dom);
  stories_.push_back(std::move(story));
}

std::vector<std::pair<std::string, std::string>> Document::ChangedStoryParts() const {
  std::vector<std::pair<std::string, std::string>> changed;
  for (const auto& story : stories_) {
    std::string now = PrintPart(story->dom);
    if (now != story->loaded) changed.emplace_back(story->name, std::move(now));
  }
  return changed;
}

void Document::IndexTables(pugi::xml_node container) {
  for (pugi::xml_node child : container.children()) {
    if (wml::IsBlockWrapper(child)) {
      IndexTables(wml::WrapperContent(child));
      continue;
    }
    if (!wml::IsTable(child)) continue;
    Table table{child, {}};
    for (pugi::xml_node tr = wml::FirstRow(child); tr; tr = wml::NextRow(tr)) {
      // Keys are node pointers, valid as long as the node stays in the DOM.
      rowIndex_[tr.internal_object()] = table.rows.size();
      table.rows.push_back(XmlRow(tr));
    }
    tableIndex_[child.internal_object()] = tables_.size();
    tables_.push_back(std::move(table));
  }
}

const Bookmark* Document::FindBookmark(std::string_view name) const {
  auto found = bookmarks_.find(text::FoldBookmarkName(name));
  return found == bookmarks_.end() ? nullptr : &found->second;
}

const Bookmark* Document::FindFallbackCopy(std::string_view name) const {
  auto found = fallbackCopies_.find(text::FoldBookmarkName(name));
  return found == fallbackCopies_.end() ? nullptr : &found->second;
}

void Document::ForgetBookmark(std::string_view name) {
  // A bookmark's marks go with its copy's (its text box goes whole, or both are typed over).
  bookmarks_.erase(text::FoldBookmarkName(name));
  fallbackCopies_.erase(text::FoldBookmarkName(name));
}

std::optional<size_t> Document::IndexOf(pugi::xml_node tbl) const {
  auto found = tableIndex_.find(tbl.internal_object());
  if (found == tableIndex_.end()) return std::nullopt;
  return found->second;
}

Row XmlRow(pugi::xml_node tr) {
  Row row;
  row.tr = tr;
  for (pugi::xml_node tc = wml::FirstCell(tr); tc; tc = wml::NextCell(tc)) row.cells.push_back(tc);
  return row;
}

void Document::IndexInsertedRow(pugi::xml_node tr, pugi::xml_node source, bool below) {
  auto table = tableIndex_.find(wml::TableOf(tr).internal_object());
  // A nested table has no index entry; its rows are not tracked.
  if (table == tableIndex_.end()) return;
  std::vector<Row>& rows = tables_[table->second].rows;
  // at() throws when source was never indexed. Example: source at 3 and below gives position 4,
  // and rows 4 onward are renumbered.
  const size_t position = rowIndex_.at(source.internal_object()) + (below ? 1 : 0);
  rows.insert(rows.begin() + static_cast<ptrdiff_t>(position), XmlRow(tr));
  // For a row appended below the last one, this loop touches that row only.
  for (size_t i = position; i < rows.size(); ++i) rowIndex_[rows[i].tr.internal_object()] = i;
}

void Document::ForgetTablesWithin(pugi::xml_node subtree) {
  bool forgot = false;
  size_t first = tables_.size();
  for (pugi::xml_node node = subtree; node; node = wml::NextInOrder(node, subtree)) {
    auto found = tableIndex_.find(node.internal_object());
    if (found == tableIndex_.end()) continue;
    // The table's rows leave the row index with it.
    for (const Row& row : tables_[found->second].rows) rowIndex_.erase(row.tr.internal_object());
    first = std::min(first, found->second);
    // Only marked here and removed after the walk, so the positions read from tableIndex_ stay
    // valid during it.
    tables_[found->second].tbl = pugi::xml_node();
    tableIndex_.erase(found);
    forgot = true;
  }
  if (!forgot) return;
  tables_.erase(
      std::remove_if(tables_.begin(), tables_.end(), [](const Table& t) { return !t.tbl; }),
      tables_.end());
  // Only tables at or after the first removed one moved. Example: removing index 2 of 5 moves old
  // 3 and 4 to 2 and 3.
  RenumberTables(first);
}

std::string Document::NewMarkupId() const {
  // Computed once; later calls count up from the saved value, which is why it is mutable in a
  // const method.
  if (!nextMarkupId_) {
    // Above the ids of every story, so that no new id meets one that another part holds.
    long long highest = std::max(highestLetGoId_, HighestMarkupId(dom_.document_element()));
    for (const auto& story : stories_) {
      highest = std::max(highest, HighestMarkupId(story->dom.document_element()));
    }
    nextMarkupId_ = highest + 1;
  }
  // Post-increment: the first call returns highest + 1, the next highest + 2.
  return std::to_string((*nextMarkupId_)++);
}

void Document::RenumberTables(size_t from) {
  // Rewrites each entry from the vector, so removed tables leave no stale index behind.
  for (size_t i = from; i < tables_.size(); ++i) tableIndex_[tables_[i].tbl.internal_object()] = i;
}

}  // namespace docx
