#include "docx/wordml/bookmark_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "docx/wordml/request_error.h"
#include "docx/wordml/wordml.h"
#include "i18n/translation.h"

namespace docx {
namespace {

using i18n::Tr;

// The largest subtrees that lie wholly between the two marks, in document order.
std::vector<pugi::xml_node> NodesBetween(pugi::xml_node start, pugi::xml_node end) {
  std::vector<pugi::xml_node> endAncestors;
  for (pugi::xml_node n = end.parent(); n; n = n.parent()) endAncestors.push_back(n);
  const auto holdsEnd = [&](pugi::xml_node n) {
    return std::find(endAncestors.begin(), endAncestors.end(), n) != endAncestors.end();
  };
  std::vector<pugi::xml_node> between;
  pugi::xml_node node = start;
  for (;;) {
    while (node && !node.next_sibling()) node = node.parent();
    if (!node) {
      throw RequestError(Refusal::kCannotDo, Tr("its end stands before its start"));
    }
    node = node.next_sibling();
    while (node != end && holdsEnd(node)) node = node.first_child();
    if (node == end) return between;
    // A paragraph's properties belong to its mark, which stays.
    if (!wml::Is(node, "w:pPr")) between.push_back(node);
  }
}

// The bookmark's two marks, each inside a paragraph.
void RequirePlaced(const Bookmark& bookmark) {
  if (!wml::ParagraphOf(bookmark.start) || !wml::ParagraphOf(bookmark.end)) {
    throw RequestError(Refusal::kCannotDo, Tr("it stands between tables, outside any paragraph"));
  }
}

// Whether the end mark stands at the start of a paragraph, before any visible content, right
// after another paragraph: its range ends with that paragraph's mark.
bool EndsWithParagraphMark(pugi::xml_node end) {
  pugi::xml_node paragraph = end.parent();
  if (!wml::IsParagraph(paragraph) || !wml::IsParagraph(paragraph.previous_sibling())) return false;
  for (pugi::xml_node node = wml::FirstContentChild(paragraph); node != end;
       node = node.next_sibling()) {
    if (wml::HasVisibleContent(node)) return false;
  }
  return true;
}

}  // namespace

const Bookmark& RequireBookmark(const Document& document, std::string_view name) {
  const Bookmark* bookmark = document.FindBookmark(name);
  if (bookmark == nullptr) {
    throw RequestError(Refusal::kNoSuchMember, Tr("the document has no bookmark of that name"));
  }
  if (!bookmark->end) {
    throw RequestError(Refusal::kCannotDo, Tr("it has a start but no end in the template"));
  }
  return *bookmark;
}

Point InsertAfterBookmark(Document& document, const Bookmark& bookmark, std::string_view text) {
  RequirePlaced(bookmark);
  const Point at = PointAfter(bookmark.end);
  return InsertText(document, at, text, {FormatAt(PointBefore(bookmark.end), false), std::nullopt});
}

Point TypeOverBookmark(Document& document, const Bookmark& bookmark, std::string_view text,
                       std::optional<bool> subscript) {
  RequirePlaced(bookmark);
  RequireWritable(text);
  const pugi::xml_node start = bookmark.start;
  const pugi::xml_node end = bookmark.end;
  pugi::xml_node startParagraph = wml::ParagraphOf(start);
  pugi::xml_node endParagraph = wml::ParagraphOf(end);
  if (startParagraph != endParagraph && EndsWithParagraphMark(end)) {
    // Typing over a range that ends with a paragraph mark keeps that mark (Word's
    // documentation does not say; so the next paragraph and a bookmark that starts there
    // stay whole): the range ends with the text before it.
    endParagraph = endParagraph.previous_sibling();
    endParagraph.append_move(end);
  }
  const std::vector<pugi::xml_node> between = NodesBetween(start, end);
  const bool empty = startParagraph == endParagraph &&
                     std::none_of(between.begin(), between.end(), wml::HasVisibleContent);
  if (empty) {
    return InsertText(document, PointAfter(end), text,
                      {FormatAt(PointBefore(start), true), subscript});
  }
  if (startParagraph != endParagraph && startParagraph.parent() != endParagraph.parent()) {
    throw RequestError(Refusal::kCannotDo,
                       Tr("it reaches across table cells; the engine cannot type over it"));
  }

  // The new text looks like the first character it replaces; a run of that look, kept beside
  // the end mark, carries it through the removal.
  pugi::xml_node first;
  for (pugi::xml_node node : between) {
    if ((first = wml::FirstRun(node, true))) break;
  }
  // In tracked deleted text the new text goes after the deletion, in a tracked insertion
  // between its halves.
  Point at = OutsideRevisions(document, PointBefore(end));
  pugi::xml_node look =
      at.before ? at.parent.insert_child_before("w:r", at.before) : at.parent.append_child("w:r");
  wml::CopyRunProperties(look, first ? first.child("w:rPr") : FormatAt(PointAfter(start), true));
  RemoveTypedOver(document, between, look);
  if (startParagraph != endParagraph) {
    // The two paragraphs join; the joined one keeps the mark of the last.
    const pugi::xml_node front = wml::FirstContentChild(endParagraph);
    for (pugi::xml_node child = wml::FirstContentChild(startParagraph); child;) {
      pugi::xml_node next = child.next_sibling();
      if (front) {
        endParagraph.insert_move_before(child, front);
      } else {
        endParagraph.append_move(child);
      }
      child = next;
    }
    startParagraph.parent().remove_child(startParagraph);
  }
  const std::string name = bookmark.name;
  // A mark was all that a half of a split insertion held: the empty half goes with it.
  for (pugi::xml_node mark : {start, end}) {
    pugi::xml_node parent = mark.parent();
    parent.remove_child(mark);
    if (wml::IsInsertion(parent) && !parent.first_child()) {
      parent.parent().remove_child(parent);
    }
  }
  document.ForgetBookmark(name);

  return TypeInPlaceOf(document, look, text, subscript);
}

}  // namespace docx
