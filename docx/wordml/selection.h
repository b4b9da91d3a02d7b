// Word's selection on the document: an insertion point, a bookmark's range, a cell or rows,
// and the requests that type at it or move it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "docx/wordml/document.h"
#include "docx/wordml/text_editing.h"

namespace docx {

class Selection {
 public:
  // An insertion point at the start of the document, where Word puts it on opening.
  explicit Selection(Document& document);

  // Bookmark.Select: the bookmark's range (RequestError when the document lacks it).
  void SelectBookmark(std::string_view name);
  // Cell.Select: the whole content of the cell at row and column (from 1) of a top-level table.
  void SelectCell(size_t table, size_t row, size_t column);

  // Selection.TypeText: typing replaces a selected range; the insertion point then stands
  // after the typed text. An empty text replaces it too: the layouts type a missing value as
  // an empty text and mean the cell or bookmark to read empty (Word's documentation does not
  // say what typing nothing over a selection does).
  void TypeText(std::string_view utf8);
  // InsertRowsBelow / InsertRows: count new rows below or above the selection's row, which
  // end up selected. RequestError (kNotInTable) outside a table.
  void InsertRows(size_t count, bool below);
  // MoveRight by characters: a range collapses to its end, which counts as the first step (as
  // the Right arrow key does); a point steps right count times.
  void MoveRight(size_t count);
  // EndKey with wdLine. The engine lays out no pages, so the line is the paragraph: the
  // insertion point goes to the end of the paragraph that holds the selection's end.
  void EndOfLine();
  // Collapse to the start or the end of the selection.
  void Collapse(bool toStart);
  // Font.Subscript: on or off for what is typed next at this selection.
  void SetSubscript(bool on);
  // Before a value is put after a bookmark whose mark is edited: that edit may take apart the
  // paragraph or content control around the mark (an insertion's halves, a placeholder), so an
  // insertion point standing in the same one no longer stands anywhere sure. The requests that
  // need it are refused until a bookmark or a cell is selected again.
  void ForgetPointNear(pugi::xml_node edited);

 private:
  // The compact kinds stand in a compact row of a table (the document's own record of rows
  // added at a table's end): the whole cell, the point after its text, the new rows.
  enum class Kind { kPoint, kBookmark, kCell, kRows, kCompactCell, kCompactPoint, kCompactRows };

  void SetPoint(Point point);
  // RequestError when the insertion point was forgotten.
  void RequireStanding() const;
  // Before a request that needs the rows as XML: turns the compact rows into XML and the
  // selection into the same selection on them.
  void Touch();
  // The table whose last row holds the selection, when it does.
  std::optional<size_t> TableEndingAtSelection();
  Point Start();
  Point End();
  // The paragraph at the selection's end, for the line requests.
  pugi::xml_node EndParagraph();
  pugi::xml_node RowOfSelection();

  Document& document_;
  Kind kind_ = Kind::kPoint;
  Point point_;
  std::string bookmark_;               // kBookmark: the name as asked
  pugi::xml_node cell_;                // kCell
  pugi::xml_node firstRow_, lastRow_;  // kRows
  // The compact kinds: table_, row_, column_ (kCompactRows: the rows row_ to column_).
  size_t table_ = 0, row_ = 0, column_ = 0;
  std::optional<bool> subscript_;  // set for the text typed next, until the selection moves
  bool forgotten_ = false;         // kPoint: ForgetPointNear forgot it
};

}  // namespace docx
