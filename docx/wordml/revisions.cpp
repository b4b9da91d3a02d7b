// New text kept out of other authors' tracked revisions.
#include "docx/wordml/editing_steps.h"
#include "docx/wordml/text_editing.h"
#include "docx/wordml/wordml.h"

namespace docx {

using wml::IsDeletion;
using wml::IsInsertion;

namespace {

// A point inside tracked deleted text moves to right after the deletion.
Point OutsideDeletion(Point at) {
  pugi::xml_node deletion;
  for (pugi::xml_node n = at.parent; n && !wml::IsParagraph(n); n = n.parent()) {
    if (IsDeletion(n)) deletion = n;
  }
  return deletion ? PointAfter(deletion) : at;
}

// Whether only hollow containers stand after the point inside top.
bool NothingAfter(pugi::xml_node top, Point at) {
  pugi::xml_node parent = at.parent;
  pugi::xml_node from = at.before;
  for (;;) {
    for (pugi::xml_node n = from; n; n = n.next_sibling()) {
      const bool container = wml::IsInlineContainer(n) || wml::Is(n, "w:sdtContent");
      if (!container || !Hollow(n)) return false;
    }
    if (parent == top || !parent) return true;
    from = parent.next_sibling();
    parent = parent.parent();
  }
}

}  // namespace

Point OutsideRevisions(const Document& document, Point at) {
  at = OutsideDeletion(at);
  pugi::xml_node insertion;
  for (pugi::xml_node n = at.parent; n && !wml::IsParagraph(n); n = n.parent()) {
    if (IsInsertion(n)) insertion = n;
  }
  if (!insertion) return at;
  // At the insertion's end nothing is split off: the insertion stays the node it is, which a
  // selection elsewhere may stand before.
  if (NothingAfter(insertion, at)) return PointAfter(insertion);
  const pugi::xml_node head = SplitOffFront(document, insertion, at);
  if (Hollow(head)) head.parent().remove_child(head);
  pugi::xml_node parent = insertion.parent();
  if (!Hollow(insertion)) return {parent, insertion};
  const pugi::xml_node next = insertion.next_sibling();
  parent.remove_child(insertion);
  return {parent, next};
}

}  // namespace docx
