// Content controls that would hide typed text: their data binding, checkbox and placeholder
// ended.
#include <string_view>
#include <vector>

#include "docx/wordml/editing_steps.h"
#include "docx/wordml/text_editing.h"
#include "docx/wordml/wordml.h"

namespace docx {

using wml::IsDeletion;

// Readers show a content control bound to custom XML or a document property (w:dataBinding)
// with the bound value in place of its content, so text typed into it would not be seen. Word
// keeps the control's text and the bound value in step; the engine leaves the other parts as
// they are and ends the binding instead, so the control shows the text as its own content.
// A checkbox control (w14:checkbox) holds one character, the box, which readers draw from the
// control's settings: text typed into it would become the box. The control ends, its content
// standing in its place. Returns the point, which stays where it was.
Point EndControlsThatHideText(Point at) {
  std::vector<pugi::xml_node> checkboxes;  // innermost first
  for (pugi::xml_node node = at.parent; node; node = node.parent()) {
    if (!wml::Is(node, "w:sdt")) continue;
    pugi::xml_node sdtPr = node.child("w:sdtPr");
    for (pugi::xml_node child = sdtPr.first_child(); child;) {
      const pugi::xml_node next = child.next_sibling();
      // w:dataBinding, and the same under the later namespaces' prefixes
      if (std::string_view(child.name()).ends_with(":dataBinding")) sdtPr.remove_child(child);
      if (std::string_view(child.name()).ends_with(":checkbox")) checkboxes.push_back(node);
      child = next;
    }
  }
  for (pugi::xml_node sdt : checkboxes) {
    const pugi::xml_node content = sdt.child("w:sdtContent");
    pugi::xml_node parent = sdt.parent();
    if (at.parent == content) at = {parent, at.before ? at.before : sdt.next_sibling()};
    for (pugi::xml_node child = content.first_child(); child;) {
      const pugi::xml_node next = child.next_sibling();
      parent.insert_move_before(child, sdt);
      child = next;
    }
    parent.remove_child(sdt);
  }
  return at;
}

// The runs of a content control's placeholder text within region.
void CollectShownRuns(pugi::xml_node region, std::vector<pugi::xml_node>& runs) {
  for (pugi::xml_node child : region.children()) {
    if (wml::IsRun(child)) {
      if (wml::HasRunContent(child)) runs.push_back(child);
    } else if (!IsDeletion(child) && !IsContainerProperties(child)) {
      CollectShownRuns(child, runs);
    }
  }
}

Placeholders EndPlaceholders(pugi::xml_node node) {
  Placeholders ended;
  for (; node; node = node.parent()) {
    pugi::xml_node sdtPr = wml::Is(node, "w:sdt") ? node.child("w:sdtPr") : pugi::xml_node();
    pugi::xml_node flag = sdtPr.child("w:showingPlcHdr");
    if (!flag) continue;
    if (!ended.outermost) ended.rPr = sdtPr.child("w:rPr");
    ended.outermost = node;
    sdtPr.remove_child(flag);
  }
  return ended;
}

}  // namespace docx
