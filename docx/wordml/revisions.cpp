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

}  // namespace

Point OutsideRevisions(const Document& document, Point at) {
  at = OutsideDeletion(at);
  pugi::xml_node insertion;
  for (pugi::xml_node n = at.parent; n && !wml::IsParagraph(n); n = n.parent()) {
    if (IsInsertion(n)) insertion = n;
  }
  if (!insertion) return at;
  const pugi::xml_node head = SplitOffFront(document, insertion, at);
  if (Hollow(head)) head.parent().remove_child(head);
  pugi::xml_node parent = insertion.parent();
  if (!Hollow(insertion)) return {parent, insertion};
  const pugi::xml_node next = insertion.next_sibling();
  parent.remove_child(insertion);
  return {parent, next};
}

}  // namespace docx
