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
// The next node in document order, staying within root.
inline pugi::xml_node NextInOrder(pugi::xml_node node, pugi::xml_node root,
                                  bool enterChildren = true) {
  if (enterChildren && node.first_child()) return node.first_child();
  for (; node && node != root; node = node.parent()) {
    if (node.next_sibling()) return node.next_sibling();
  }
  return {};
}

// Tracked revisions: text deleted or moved away, text inserted or moved here.
inline bool IsDeletion(pugi::xml_node node) {
  return Is(node, "w:del") || Is(node, "w:moveFrom");
}
inline bool IsInsertion(pugi::xml_node node) {
  return Is(node, "w:ins") || Is(node, "w:moveTo");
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

// Rows and cells as Word counts them: the w:tr of a table and the w:tc of a row, also those
// that stand inside row-level or cell-level content controls and custom XML elements.
// The first (last) row of a table or cell of a row, or an empty handle.
pugi::xml_node FirstRow(pugi::xml_node tbl);
pugi::xml_node FirstCell(pugi::xml_node tr);
pugi::xml_node LastCell(pugi::xml_node tr);
// The next row of the same table, the next cell of the same row, or an empty handle; also
// from another node that stands among the rows or the cells.
pugi::xml_node NextRow(pugi::xml_node tr);
pugi::xml_node NextCell(pugi::xml_node tc);
// The row that holds a cell and the table that holds a row, through the wrappers between.
pugi::xml_node RowOf(pugi::xml_node tc);
pugi::xml_node TableOf(pugi::xml_node tr);
// The node a new row is put beside: tr itself, or, when tr is the last (below) or the first
// (above) row of a row-level wrapper, that wrapper, so that the new row stands outside it as a
// plain row and the wrapper keeps exactly its own rows.
pugi::xml_node RowSlot(pugi::xml_node tr, bool below);
// Whether a cell continues the vertical merge of the cell above it (w:vMerge without
// val="restart"): Word counts that part as the merged cell's, not as a cell of its own row.
bool ContinuesVerticalMerge(pugi::xml_node tc);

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
// cell's first run; no text. The new row is a plain row, as Word adds one with tracking off:
// no revision records, no vertical merge carried on from the row it copies, and its cells stand
// outside the content controls that wrap the source's cells.
void BuildRowLike(pugi::xml_node row, pugi::xml_node source);

// The first node of a paragraph's content: its first child after w:pPr (empty at the end).
pugi::xml_node FirstContentChild(pugi::xml_node paragraph);

}  // namespace docx::wml
