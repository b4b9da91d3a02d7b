// The WordprocessingML elements the engine works with, and small questions about them.
// The engine reads documents whose main namespace has the prefix "w", as Word and LibreOffice
// write them.
#pragma once

#include <pugixml.hpp>
#include <string_view>

namespace docx::wml {

inline bool Is(pugi::xml_node node, std::string_view name) {
  return name == node.name();
}

inline bool IsParagraph(pugi::xml_node node) {
  return Is(node, "w:p");
}
inline bool IsRun(pugi::xml_node node) {
  return Is(node, "w:r");
}
inline bool IsTable(pugi::xml_node node) {
  return Is(node, "w:tbl");
}
inline bool IsRow(pugi::xml_node node) {
  return Is(node, "w:tr");
}
inline bool IsCell(pugi::xml_node node) {
  return Is(node, "w:tc");
}
inline bool IsBookmarkMark(pugi::xml_node node) {
  return Is(node, "w:bookmarkStart") || Is(node, "w:bookmarkEnd");
}

// Elements inside a paragraph that hold runs of visible text (a hyperlink, an insertion, a
// content control...). Deleted text (w:del, w:moveFrom) is not visible and is not among them.
bool IsInlineContainer(pugi::xml_node node);
// Where a container's runs stand: a content control's w:sdtContent, else the node itself.
pugi::xml_node InlineContent(pugi::xml_node container);
// Block-level wrappers whose content counts as if it stood in their parent (content controls,
// custom XML around paragraphs, tables or rows).
bool IsBlockWrapper(pugi::xml_node node);
pugi::xml_node WrapperContent(pugi::xml_node wrapper);

// The paragraph that holds node (node itself when it is one), or an empty handle when node
// stands at block level.
pugi::xml_node ParagraphOf(pugi::xml_node node);
// The table cell that holds node, or an empty handle outside tables.
pugi::xml_node CellOf(pugi::xml_node node);

// A child of a run that the reader sees as a character: text, a tab, a break, a symbol, a
// drawing. Field codes, deleted text and layout hints are not.
bool IsRunCharacter(pugi::xml_node child);
bool HasRunContent(pugi::xml_node run);
// Any visible content in the subtree: a paragraph (its mark), a table, or a run with content.
bool HasVisibleContent(pugi::xml_node node);

// Copies run properties into a new w:rPr as the first child of run, leaving out the parts that
// record revisions (a paragraph mark's w:ins/w:del, w:rPrChange). Nothing when rPr is empty.
void CopyRunProperties(pugi::xml_node run, pugi::xml_node rPr);
// Copies paragraph properties into a new w:pPr as the first child of paragraph, leaving out
// the section break and revision records, which belong to the original paragraph alone.
pugi::xml_node CopyParagraphProperties(pugi::xml_node paragraph, pugi::xml_node pPr);
// The paragraph mark's run properties (w:pPr/w:rPr), or an empty handle.
pugi::xml_node ParagraphMarkProperties(pugi::xml_node paragraph);
// Makes rPr of the paragraph mark a copy of the given run properties.
void SetParagraphMarkProperties(pugi::xml_node paragraph, pugi::xml_node rPr);

// Sets (subscript true) or clears (false) w:vertAlign="subscript" in the run's properties,
// keeping the element order of the schema.
void SetSubscript(pugi::xml_node run, bool subscript);

// The first run in a subtree, outside deleted text; with content, the first that holds a
// character. An empty handle when there is none.
pugi::xml_node FirstRun(pugi::xml_node subtree, bool withContent);

// Fills the empty row `row` like `source`: the row's properties, and for each cell its
// properties and a paragraph with the cell's paragraph properties, its mark looking like the
// cell's first run; no text.
void BuildRowLike(pugi::xml_node row, pugi::xml_node source);

// The first node of a paragraph's content: its first child after w:pPr (empty at the end).
pugi::xml_node FirstContentChild(pugi::xml_node paragraph);

}  // namespace docx::wml
