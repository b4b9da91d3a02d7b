/*
 * Helpers over WordprocessingML nodes: sorting elements into kinds (inline containers, run
 * characters, visible content), walking tables through the w:sdt and w:customXml wrappers that may
 * enclose rows and cells, and copying or setting properties in schema order. Table walks go
 * through EdgeWrapped, NextWrapped and OuterOf, which treat each wrapper as transparent and stop
 * at anything else. Property writers place a new child with FirstAfter, before children the schema
 * orders later, and strip revision records so that a copy records no tracked change. BuildRowLike
 * combines both to make an empty row shaped like another.
 */
#include "docx/wordml/wordml.h"

#include <array>

namespace docx::wml {
namespace {

template <size_t N>
bool IsOneOf(pugi::xml_node node, const std::array<std::string_view, N>& names) {
  for (std::string_view name : names) {
    if (Is(node, name)) return true;
  }
  return false;
}

// Of these, only w:sdt keeps its content in a child (w:sdtContent); see InlineContent.
constexpr std::array<std::string_view, 9> kInlineContainers = {
    "w:hyperlink", "w:ins",    "w:smartTag", "w:customXml", "w:fldSimple",
    "w:sdt",       "w:moveTo", "w:dir",      "w:bdo",
};
// ParagraphOf stops climbing at these (and at a row): a node there stands in no paragraph.
constexpr std::array<std::string_view, 3> kBlockBoundaries = {"w:body", "w:tc", "w:tbl"};
// Run children that show no character; IsRunCharacter also refuses a w:t without text.
constexpr std::array<std::string_view, 7> kNotCharacters = {
    "w:rPr",     "w:lastRenderedPageBreak", "w:fldChar",       "w:instrText",
    "w:delText", "w:delInstrText",          "w:annotationRef",
};
// Revision records inside run properties.
constexpr std::array<std::string_view, 5> kRunRevisions = {
    "w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange",
};
// The paragraph properties that the schema places after the paragraph mark's w:rPr.
constexpr std::array<std::string_view, 2> kAfterMarkProperties = {"w:sectPr", "w:pPrChange"};
// The run properties that the schema places after w:vertAlign.
constexpr std::array<std::string_view, 8> kAfterVertAlign = {
    "w:rtl",        "w:cs",    "w:em",        "w:lang", "w:eastAsianLayout",
    "w:specVanish", "w:oMath", "w:rPrChange",
};

// Revision records and merge marks that a new row does not take from the row it copies.
constexpr std::array<std::string_view, 3> kRowRevisions = {"w:ins", "w:del", "w:trPrChange"};
constexpr std::array<std::string_view, 5> kCellRecords = {
    "w:tcPrChange", "w:cellIns", "w:cellDel", "w:cellMerge", "w:vMerge",
};

// Elements of other namespaces (w14:ligatures, w15:...) extend a property list: they follow
// every element of the main namespace.
bool IsMainNamespace(pugi::xml_node node) {
  // Only the literal "w:" prefix counts: w14:ligatures is an extension, so FirstAfter places
  // main-namespace elements before it.
  return std::string_view(node.name()).starts_with("w:");
}

// Where an element goes that the schema places before the names in `after`: before the first
// child of the property list that has one of those names or extends the list.
template <size_t N>
pugi::xml_node FirstAfter(pugi::xml_node properties, const std::array<std::string_view, N>& after) {
  // Example: in a w:pPr holding w:jc then w:sectPr, the result is w:sectPr, so a mark's w:rPr goes
  // before it; an empty result tells callers to append.
  for (pugi::xml_node child : properties.children()) {
    if (child.type() == pugi::node_element && (IsOneOf(child, after) || !IsMainNamespace(child)))
      return child;
  }
  return {};
}

// Repeats until none is left, so duplicates go too.
void RemoveChildren(pugi::xml_node node, std::string_view name) {
  while (pugi::xml_node child = node.child(std::string(name).c_str())) node.remove_child(child);
}

// A copy of properties (w:trPr, w:tcPr, w:tblPrEx) appended to parent without the named
// children; nothing when none is left.
template <size_t N>
void AppendPropertiesWithout(pugi::xml_node parent, pugi::xml_node properties,
                             const std::array<std::string_view, N>& names) {
  if (!properties) return;
  pugi::xml_node copy = parent.append_copy(properties);
  for (std::string_view name : names) RemoveChildren(copy, name);
  // A copy emptied by the removal is dropped: a w:trPr holding only w:ins leaves no w:trPr at all.
  if (!copy.first_child()) parent.remove_child(copy);
}

// The first (or last) element of that name in a container's content, through wrappers.
pugi::xml_node EdgeWrapped(pugi::xml_node container, const char* name, bool last) {
  // Depth first: a match inside an earlier wrapper wins over later siblings, and a wrapper holding
  // no match is passed over.
  for (pugi::xml_node child = last ? container.last_child() : container.first_child(); child;
       child = last ? child.previous_sibling() : child.next_sibling()) {
    if (Is(child, name)) return child;
    if (IsBlockWrapper(child)) {
      if (pugi::xml_node found = EdgeWrapped(WrapperContent(child), name, last)) return found;
    }
  }
  return {};
}

// The wrapper whose content node stands in, or an empty handle when it stands in no wrapper.
pugi::xml_node EnclosingWrapper(pugi::xml_node node) {
  pugi::xml_node parent = node.parent();
  // A w:sdt keeps its content one level down, in w:sdtContent; a w:customXml holds it directly.
  if (Is(parent, "w:sdtContent")) return parent.parent();
  if (Is(parent, "w:customXml")) return parent;
  return {};
}

// The next element of that name after node within the same table (rows) or row (cells).
pugi::xml_node NextWrapped(pugi::xml_node node, const char* name) {
  // After the siblings run out, climbs out one wrapper and goes on after it, so the last cell
  // inside a control continues with the cell after the control; with no wrapper left the row or
  // table has ended.
  for (; node; node = EnclosingWrapper(node)) {
    for (pugi::xml_node sibling = node.next_sibling(); sibling; sibling = sibling.next_sibling()) {
      if (Is(sibling, name)) return sibling;
      if (IsBlockWrapper(sibling)) {
        if (pugi::xml_node found = EdgeWrapped(WrapperContent(sibling), name, false)) return found;
      }
    }
  }
  return {};
}

pugi::xml_node OuterOf(pugi::xml_node node, const char* name) {
  // Only wrappers and w:sdtContent may stand between node and the named ancestor; any other
  // element ends the search empty.
  for (node = node.parent(); node && !Is(node, name); node = node.parent()) {
    if (!IsBlockWrapper(node) && !Is(node, "w:sdtContent")) return {};
  }
  return node;
}

}  // namespace

bool IsInlineContainer(pugi::xml_node node) {
  return IsOneOf(node, kInlineContainers);
}

pugi::xml_node InlineContent(pugi::xml_node container) {
  // Empty when a w:sdt has no w:sdtContent; its children are then none.
  return Is(container, "w:sdt") ? container.child("w:sdtContent") : container;
}

bool IsBlockWrapper(pugi::xml_node node) {
  return Is(node, "w:sdt") || Is(node, "w:customXml");
}

pugi::xml_node WrapperContent(pugi::xml_node wrapper) {
  return InlineContent(wrapper);
}

pugi::xml_node FirstRow(pugi::xml_node tbl) {
  return EdgeWrapped(tbl, "w:tr", false);
}
pugi::xml_node FirstCell(pugi::xml_node tr) {
  return EdgeWrapped(tr, "w:tc", false);
}
pugi::xml_node LastCell(pugi::xml_node tr) {
  return EdgeWrapped(tr, "w:tc", true);
}
pugi::xml_node NextRow(pugi::xml_node tr) {
  return NextWrapped(tr, "w:tr");
}
pugi::xml_node NextCell(pugi::xml_node tc) {
  return NextWrapped(tc, "w:tc");
}
pugi::xml_node RowOf(pugi::xml_node tc) {
  return OuterOf(tc, "w:tr");
}
pugi::xml_node TableOf(pugi::xml_node tr) {
  return OuterOf(tr, "w:tbl");
}

// Climbs out of wrappers while the wrapper holds no other row on the chosen side. Example: a row
// alone inside a w:sdt, below set, gives the w:sdt, so a new row goes outside the control; with a
// row after it in the control the row itself is returned.
pugi::xml_node RowSlot(pugi::xml_node tr, bool below) {
  pugi::xml_node slot = tr;
  for (pugi::xml_node wrapper = EnclosingWrapper(slot); wrapper; wrapper = EnclosingWrapper(slot)) {
    for (pugi::xml_node n = below ? slot.next_sibling() : slot.previous_sibling(); n;
         n = below ? n.next_sibling() : n.previous_sibling()) {
      if (IsRow(n) || (IsBlockWrapper(n) && EdgeWrapped(WrapperContent(n), "w:tr", !below))) {
        return slot;
      }
    }
    slot = wrapper;
  }
  return slot;
}

bool ContinuesVerticalMerge(pugi::xml_node tc) {
  pugi::xml_node vMerge = tc.child("w:tcPr").child("w:vMerge");
  // A w:vMerge without w:val, or with any value but "restart", continues the merge from above.
  return vMerge && std::string_view(vMerge.attribute("w:val").value()) != "restart";
}

pugi::xml_node ParagraphOf(pugi::xml_node node) {
  // Stops at a non-element (the document node), so a detached or root-level node yields empty.
  for (; node && node.type() == pugi::node_element; node = node.parent()) {
    if (IsParagraph(node)) return node;
    if (IsOneOf(node, kBlockBoundaries) || IsRow(node)) return {};
  }
  return {};
}

pugi::xml_node CellOf(pugi::xml_node node) {
  // Climbs through tables, so a node in a nested table gets its innermost cell.
  for (; node && node.type() == pugi::node_element; node = node.parent()) {
    if (IsCell(node)) return node;
    if (Is(node, "w:body")) return {};
  }
  return {};
}

bool IsRunCharacter(pugi::xml_node child) {
  if (child.type() != pugi::node_element || IsOneOf(child, kNotCharacters)) return false;
  // w:tab, w:br, w:sym and the like count; an empty w:t does not.
  if (Is(child, "w:t")) return *child.child_value() != '\0';
  return true;
}

bool HasRunContent(pugi::xml_node run) {
  for (pugi::xml_node child : run.children()) {
    if (IsRunCharacter(child)) return true;
  }
  return false;
}

// Paragraphs and tables count even when empty; a container counts when any child does,
// recursively.
bool HasVisibleContent(pugi::xml_node node) {
  if (IsParagraph(node) || IsTable(node)) return true;
  if (IsRun(node)) return HasRunContent(node);
  if (!IsInlineContainer(node)) return false;
  for (pugi::xml_node child : InlineContent(node).children()) {
    if (HasVisibleContent(child)) return true;
  }
  return false;
}

void CopyRunProperties(pugi::xml_node run, pugi::xml_node rPr) {
  // Prepended because w:rPr must be a run's first child; an absent or empty rPr adds nothing, and
  // a copy left empty by dropping revision records goes.
  if (!rPr || !rPr.first_child()) return;
  pugi::xml_node copy = run.prepend_copy(rPr);
  for (std::string_view name : kRunRevisions) RemoveChildren(copy, name);
  if (!copy.first_child()) run.remove_child(copy);
}

pugi::xml_node CopyParagraphProperties(pugi::xml_node paragraph, pugi::xml_node pPr) {
  if (!pPr) return {};
  pugi::xml_node copy = paragraph.prepend_copy(pPr);
  // A section break stays with the paragraph that held it, and the copy records no property
  // change; the copy stays even when left empty.
  RemoveChildren(copy, "w:sectPr");
  RemoveChildren(copy, "w:pPrChange");
  if (pugi::xml_node markRPr = copy.child("w:rPr")) {
    for (std::string_view name : kRunRevisions) RemoveChildren(markRPr, name);
  }
  return copy;
}

pugi::xml_node ParagraphMarkProperties(pugi::xml_node paragraph) {
  return paragraph.child("w:pPr").child("w:rPr");
}

void SetParagraphMarkProperties(pugi::xml_node paragraph, pugi::xml_node rPr) {
  pugi::xml_node pPr = paragraph.child("w:pPr");
  if (!pPr) {
    // Without a w:pPr and with nothing to set, no w:pPr is made.
    if (!rPr || !rPr.first_child()) return;
    pPr = paragraph.prepend_child("w:pPr");
  }
  // The old mark properties go first, so an empty rPr clears them.
  if (pugi::xml_node old = pPr.child("w:rPr")) pPr.remove_child(old);
  if (!rPr || !rPr.first_child()) return;
  // The mark's properties stand before a section break, the revision record and extensions.
  pugi::xml_node before = FirstAfter(pPr, kAfterMarkProperties);
  pugi::xml_node copy = before ? pPr.insert_copy_before(rPr, before) : pPr.append_copy(rPr);
  for (std::string_view name : kRunRevisions) RemoveChildren(copy, name);
}

void SetSubscript(pugi::xml_node run, bool subscript) {
  pugi::xml_node rPr = run.child("w:rPr");
  pugi::xml_node vertAlign = rPr.child("w:vertAlign");
  // Clearing removes only a subscript w:vertAlign (superscript stays) and drops a w:rPr that this
  // empties.
  if (!subscript) {
    if (vertAlign && std::string_view(vertAlign.attribute("w:val").value()) == "subscript") {
      rPr.remove_child(vertAlign);
      if (!rPr.first_child()) run.remove_child(rPr);
    }
    return;
  }
  if (!rPr) rPr = run.prepend_child("w:rPr");
  if (!vertAlign) {
    // The new w:vertAlign goes before w:rtl, w:lang and the rest of kAfterVertAlign, or before an
    // extension.
    pugi::xml_node before = FirstAfter(rPr, kAfterVertAlign);
    vertAlign =
        before ? rPr.insert_child_before("w:vertAlign", before) : rPr.append_child("w:vertAlign");
  }
  pugi::xml_attribute val = vertAlign.attribute("w:val");
  if (!val) val = vertAlign.append_attribute("w:val");
  val.set_value("subscript");
}

// An iterative preorder walk that skips deleted and moved-away subtrees; with withContent, runs
// without a character are passed over.
pugi::xml_node FirstRun(pugi::xml_node subtree, bool withContent) {
  const auto fits = [&](pugi::xml_node run) { return !withContent || HasRunContent(run); };
  if (IsRun(subtree)) return fits(subtree) ? subtree : pugi::xml_node();
  pugi::xml_node node = subtree.first_child();
  while (node) {
    if (IsRun(node)) {
      if (fits(node)) return node;
    } else if (node.first_child() && !Is(node, "w:del") && !Is(node, "w:moveFrom")) {
      node = node.first_child();
      continue;
    }
    while (node && node != subtree && !node.next_sibling()) node = node.parent();
    if (!node || node == subtree) return {};
    node = node.next_sibling();
  }
  return {};
}

// Per cell of source (through wrappers): a cell with its w:tcPr minus records, one paragraph with
// the properties of its first direct paragraph, and a mark looking like its first run, which need
// not hold text.
void BuildRowLike(pugi::xml_node row, pugi::xml_node source) {
  AppendPropertiesWithout(row, source.child("w:tblPrEx"),
                          std::array<std::string_view, 1>{"w:tblPrExChange"});
  AppendPropertiesWithout(row, source.child("w:trPr"), kRowRevisions);
  for (pugi::xml_node child = FirstCell(source); child; child = NextCell(child)) {
    pugi::xml_node cell = row.append_child("w:tc");
    AppendPropertiesWithout(cell, child.child("w:tcPr"), kCellRecords);
    pugi::xml_node paragraph = cell.append_child("w:p");
    CopyParagraphProperties(paragraph, child.child("w:p").child("w:pPr"));
    if (pugi::xml_node run = FirstRun(child, false)) {
      SetParagraphMarkProperties(paragraph, run.child("w:rPr"));
    }
  }
}

// Empty for a paragraph without children or with only w:pPr.
pugi::xml_node FirstContentChild(pugi::xml_node paragraph) {
  pugi::xml_node first = paragraph.first_child();
  return Is(first, "w:pPr") ? first.next_sibling() : first;
}

}  // namespace docx::wml
