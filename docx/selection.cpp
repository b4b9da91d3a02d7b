/*
 * Tracks where typing goes in a document: a point, a bookmark, one table cell or a run of rows, as
 * kind_ says. Typing, row insertion and moves are routed through the helpers for that kind. A
 * bookmark is kept by name and looked up again on each use, while a cell or rows are kept as XML
 * nodes. subscript_ is the subscript setting handed to typed text. Selecting a bookmark, cell or
 * rows resets it, as do moves, but SetPoint leaves it as it is.
 */
#include "docx/selection.h"

#include <vector>

#include "docx/bookmark_text.h"
#include "docx/docx_error.h"
#include "docx/table_editing.h"
#include "docx/wordml.h"

namespace docx {
namespace {

// Walks the container depth-first in document order, without descending into w:sectPr. It returns
// the first paragraph it finds, however deep, for instance inside a table cell. When there is
// none, a new empty w:p is appended, so the selection always has a paragraph to start in.
pugi::xml_node FirstParagraph(pugi::xml_node container) {
  for (pugi::xml_node node = container.first_child(); node;) {
    if (wml::IsParagraph(node)) return node;
    if (node.first_child() && !wml::Is(node, "w:sectPr")) {
      node = node.first_child();
      continue;
    }
    while (node && node != container && !node.next_sibling()) node = node.parent();
    if (!node || node == container) break;
    node = node.next_sibling();
  }
  return container.append_child("w:p");
}

}  // namespace

Selection::Selection(Document& document) : document_(document) {
  // The selection starts as a point at the start of the first paragraph of the body.
  point_ = StartOfParagraph(FirstParagraph(document.Body()));
}

void Selection::SetPoint(Point point) {
  kind_ = Kind::kPoint;
  point_ = point;
  // Clearing the name keeps a stale bookmark from being looked up again; subscript_ is
  // deliberately left as it is.
  bookmark_.clear();
}

void Selection::SelectBookmark(std::string_view name) {
  // The name stored is the one the found bookmark carries, not necessarily the string passed in.
  const Bookmark& bookmark = RequireBookmark(document_, name);
  kind_ = Kind::kBookmark;
  bookmark_ = bookmark.name;
  subscript_.reset();
}

void Selection::SelectCell(size_t table, size_t row, size_t column) {
  // kind_ is set only after the lookup, so when the lookup throws the selection is unchanged.
  cell_ = RequireCell(document_, table, row, column);
  kind_ = Kind::kCell;
  bookmark_.clear();
  subscript_.reset();
}

void Selection::TypeText(std::string_view utf8) {
  switch (kind_) {
    case Kind::kPoint:
      // The text takes the formatting found at the point plus the subscript setting, and the
      // selection moves to the point that InsertText returns.
      point_ = InsertText(point_, utf8, {FormatAt(point_), subscript_});
      return;
    case Kind::kBookmark:
      // Typing over a bookmark or a cell replaces its content and leaves a plain point where the
      // helper says typing ended.
      SetPoint(
          TypeOverBookmark(document_, RequireBookmark(document_, bookmark_), utf8, subscript_));
      return;
    case Kind::kCell:
      SetPoint(TypeOverCell(document_, cell_, utf8, subscript_));
      return;
    case Kind::kRows: {
      // Typing over whole rows empties their cells and types into the first one.
      std::vector<pugi::xml_node> cells;
      // Gathers, in order, the cells of each row from firstRow_ through lastRow_, following w:tr
      // siblings.
      for (pugi::xml_node tr = firstRow_;; tr = tr.next_sibling("w:tr")) {
        for (pugi::xml_node tc : tr.children("w:tc")) cells.push_back(tc);
        if (tr == lastRow_) break;
      }
      // Every cell but the first is emptied, with no subscript setting, and the first receives the
      // text. Two rows of three cells thus end with one cell holding the text and five empty.
      for (size_t i = 1; i < cells.size(); ++i) TypeOverCell(document_, cells[i], "", std::nullopt);
      SetPoint(TypeOverCell(document_, cells.front(), utf8, subscript_));
      return;
    }
  }
}

// The row is the parent of the cell that holds the selection. It is refused with kNotInTable when
// there is no cell, or when the cell's parent is not a w:tr.
pugi::xml_node Selection::RowOfSelection() {
  pugi::xml_node cell;
  switch (kind_) {
    case Kind::kPoint:
      cell = wml::CellOf(point_.parent);
      break;
    case Kind::kBookmark:
      cell = wml::CellOf(RequireBookmark(document_, bookmark_).start);
      break;
    case Kind::kCell:
      cell = cell_;
      break;
    case Kind::kRows:
      // For a run of rows, the first selected row stands for all of them.
      return firstRow_;
  }
  if (!cell || !wml::IsRow(cell.parent())) {
    throw RequestError(Refusal::kNotInTable, "the selection is not in a table");
  }
  return cell.parent();
}

void Selection::InsertRows(size_t count, bool below) {
  pugi::xml_node tr = RowOfSelection();
  // New rows go above the first selected row or below the last one, so they never land inside the
  // selected run.
  if (kind_ == Kind::kRows && below) tr = lastRow_;
  // RowOfSelection has already run, so zero rows still requires a table but changes nothing.
  if (count == 0) return;
  pugi::xml_node first;
  pugi::xml_node last;
  for (size_t i = 0; i < count; ++i) {
    // Each new row goes next to the previous new one, so they stand in order.
    pugi::xml_node row = InsertRowLike(document_, below && last ? last : tr, below);
    if (!first) first = row;
    last = row;
  }
  // The inserted rows become the selection.
  kind_ = Kind::kRows;
  firstRow_ = first;
  lastRow_ = last;
  bookmark_.clear();
  subscript_.reset();
}

Point Selection::Start() {
  switch (kind_) {
    case Kind::kPoint:
      return point_;
    case Kind::kBookmark:
      // A bookmark spans from just before its start marker to just after its end marker.
      return PointBefore(RequireBookmark(document_, bookmark_).start);
    case Kind::kCell:
      return StartOfCell(cell_);
    case Kind::kRows:
      // Rows start at the first w:tc of the first selected row.
      return StartOfCell(firstRow_.child("w:tc"));
  }
  return point_;
}

// A selected cell or row collapses to the end of its last text: the engine keeps the point
// inside the cell, where typing at it lands in Word's user interface too.
Point Selection::End() {
  switch (kind_) {
    case Kind::kPoint:
      return point_;
    case Kind::kBookmark:
      return PointAfter(RequireBookmark(document_, bookmark_).end);
    case Kind::kCell:
      return EndOfCell(cell_);
    case Kind::kRows: {
      // Walks back over trailing children that are not cells to find the last cell of the last
      // row.
      pugi::xml_node tc = lastRow_.last_child();
      while (tc && !wml::IsCell(tc)) tc = tc.previous_sibling();
      return EndOfCell(tc);
    }
  }
  return point_;
}

pugi::xml_node Selection::EndParagraph() {
  return wml::ParagraphOf(End().parent);
}

void Selection::MoveRight(size_t count) {
  subscript_.reset();
  if (count == 0) return;
  // A range first collapses to its end, and that counts as one step: MoveRight(3) on a cell lands
  // at the cell's end and then takes two steps.
  if (kind_ != Kind::kPoint) {
    SetPoint(End());
    --count;
  }
  for (size_t i = 0; i < count; ++i) point_ = StepRight(point_);
}

void Selection::EndOfLine() {
  subscript_.reset();
  // Collapses any range to the end of the paragraph that holds the selection's end.
  SetPoint(EndOfParagraph(EndParagraph()));
}

void Selection::Collapse(bool toStart) {
  // A point has nothing to collapse, so it keeps its subscript setting.
  if (kind_ == Kind::kPoint) return;
  subscript_.reset();
  SetPoint(toStart ? Start() : End());
}

// On a range, Word formats the selected text; the engine keeps the setting for the text typed
// over it, which is all the programs do after setting it.
void Selection::SetSubscript(bool on) {
  subscript_ = on;
}

}  // namespace docx
