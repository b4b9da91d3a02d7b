#include "docx/wordml/selection.h"

#include <vector>

#include "docx/wordml/bookmark_text.h"
#include "docx/wordml/request_error.h"
#include "docx/wordml/table_editing.h"
#include "docx/wordml/wordml.h"
#include "i18n/translation.h"

namespace docx {
namespace {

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
  point_ = StartOfParagraph(FirstParagraph(document.Body()));
}

void Selection::SetPoint(Point point) {
  RequireInParagraph(point);
  kind_ = Kind::kPoint;
  point_ = point;
  forgotten_ = false;
  bookmark_.clear();
}

namespace {

// The outermost paragraph or content control around a node, which an edit at the node may
// take apart.
pugi::xml_node EditScope(pugi::xml_node node) {
  pugi::xml_node scope;
  for (pugi::xml_node n = node; n; n = n.parent()) {
    if (wml::IsParagraph(n) || wml::Is(n, "w:sdt")) scope = n;
  }
  return scope;
}

}  // namespace

void Selection::ForgetPointNear(pugi::xml_node edited) {
  if (kind_ != Kind::kPoint || !edited) return;
  if (EditScope(point_.parent) == EditScope(edited)) forgotten_ = true;
}

void Selection::RequireStanding() const {
  if (kind_ == Kind::kPoint && forgotten_) {
    throw RequestError(Refusal::kCannotDo,
                       i18n::Tr("the selection stood where a value was just put after a "
                                "bookmark; select a bookmark or a cell again"));
  }
}

void Selection::SelectBookmark(std::string_view name) {
  const Bookmark& bookmark = RequireBookmark(document_, name);
  forgotten_ = false;
  kind_ = Kind::kBookmark;
  bookmark_ = bookmark.name;
  subscript_.reset();
}

void Selection::SelectCell(size_t table, size_t row, size_t column) {
  const CellRef cell = RequireCell(document_, table, row, column);
  forgotten_ = false;
  if (cell.tc) {
    kind_ = Kind::kCell;
    cell_ = cell.tc;
  } else {
    kind_ = Kind::kCompactCell;
    table_ = cell.table;
    row_ = cell.row;
    column_ = cell.column;
  }
  bookmark_.clear();
  subscript_.reset();
}

void Selection::Touch() {
  if (!document_.HasCompactRows()) return;
  document_.MaterializeRows();
  const auto rows = [this]() -> const std::vector<Row>& { return document_.TableAt(table_).rows; };
  switch (kind_) {
    case Kind::kCompactCell:
      kind_ = Kind::kCell;
      cell_ = rows()[row_].cells[column_];
      break;
    case Kind::kCompactPoint:
      SetPoint(EndOfCell(rows()[row_].cells[column_]));
      break;
    case Kind::kCompactRows:
      kind_ = Kind::kRows;
      firstRow_ = rows()[row_].tr;
      lastRow_ = rows()[column_].tr;
      break;
    default:
      break;
  }
}

void Selection::TypeText(std::string_view utf8) {
  RequireStanding();
  if (kind_ == Kind::kCompactCell && !subscript_) {
    RequireWritable(utf8);
    document_.SetCompactText(table_, row_, column_, std::string(utf8));
    kind_ = Kind::kCompactPoint;
    return;
  }
  // Typing changes only the paragraphs at the selection, never the rows of a table: the
  // compact rows stay compact unless the selection itself lies in them.
  if (kind_ == Kind::kCompactCell || kind_ == Kind::kCompactPoint || kind_ == Kind::kCompactRows) {
    Touch();
  }
  switch (kind_) {
    case Kind::kPoint:
      point_ = InsertText(document_, point_, utf8, {FormatAt(point_, true), subscript_});
      return;
    case Kind::kBookmark:
      SetPoint(
          TypeOverBookmark(document_, RequireBookmark(document_, bookmark_), utf8, subscript_));
      return;
    case Kind::kCell:
      SetPoint(TypeOverCell(document_, cell_, utf8, subscript_));
      return;
    case Kind::kRows: {
      // Typing over whole rows empties their cells and types into the first one.
      std::vector<pugi::xml_node> cells;
      for (pugi::xml_node tr = firstRow_;; tr = wml::NextRow(tr)) {
        for (pugi::xml_node tc = wml::FirstCell(tr); tc; tc = wml::NextCell(tc))
          cells.push_back(tc);
        if (tr == lastRow_) break;
      }
      for (size_t i = 1; i < cells.size(); ++i) TypeOverCell(document_, cells[i], "", std::nullopt);
      SetPoint(TypeOverCell(document_, cells.front(), utf8, subscript_));
      return;
    }
    default:
      return;  // no compact kind is left after Touch
  }
}

std::optional<size_t> Selection::TableEndingAtSelection() {
  switch (kind_) {
    case Kind::kCompactCell:
    case Kind::kCompactPoint:
      if (row_ + 1 == document_.TableAt(table_).rows.size()) return table_;
      return std::nullopt;
    case Kind::kCompactRows:
      if (column_ + 1 == document_.TableAt(table_).rows.size()) return table_;
      return std::nullopt;
    case Kind::kPoint:
    case Kind::kCell: {
      const pugi::xml_node cell = kind_ == Kind::kCell ? cell_ : wml::CellOf(point_.parent);
      const pugi::xml_node row = wml::RowOf(cell);
      const auto table = document_.IndexOf(wml::TableOf(row));
      if (!row || !table || document_.TableAt(*table).rows.back().tr != row) return std::nullopt;
      return table;
    }
    default:
      return std::nullopt;
  }
}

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
      return firstRow_;
    default:
      break;
  }
  const pugi::xml_node row = wml::RowOf(cell);
  if (!row) throw RequestError(Refusal::kNotInTable, i18n::Tr("the selection is not in a table"));
  return row;
}

void Selection::InsertRows(size_t count, bool below) {
  RequireStanding();
  if (below && count > 0 && document_.CompactRowsEnabled()) {
    if (const auto table = TableEndingAtSelection()) {
      document_.AppendCompactRows(*table, count);
      const size_t rows = document_.TableAt(*table).rows.size();
      kind_ = Kind::kCompactRows;
      table_ = *table;
      row_ = rows - count;
      column_ = rows - 1;
      bookmark_.clear();
      subscript_.reset();
      return;
    }
  }
  Touch();
  pugi::xml_node tr = RowOfSelection();
  if (kind_ == Kind::kRows && below) tr = lastRow_;
  if (count == 0) return;
  pugi::xml_node first;
  pugi::xml_node last;
  for (size_t i = 0; i < count; ++i) {
    // Each new row goes next to the previous new one, so they stand in order.
    pugi::xml_node row = InsertRowLike(document_, below && last ? last : tr, below);
    if (!first) first = row;
    last = row;
  }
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
      return PointBefore(RequireBookmark(document_, bookmark_).start);
    case Kind::kCell:
      return StartOfCell(cell_);
    case Kind::kRows:
      return StartOfCell(wml::FirstCell(firstRow_));
    default:
      return point_;
  }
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
    case Kind::kRows:
      return EndOfCell(wml::LastCell(lastRow_));
    default:
      return point_;
  }
}

pugi::xml_node Selection::EndParagraph() {
  return wml::ParagraphOf(End().parent);
}

void Selection::MoveRight(size_t count) {
  RequireStanding();
  Touch();
  subscript_.reset();
  if (count == 0) return;
  if (kind_ != Kind::kPoint) {
    SetPoint(End());
    --count;
  }
  // At the end of the document the point stays, and so do the steps still to go.
  for (size_t i = 0; i < count; ++i) {
    const Point next = StepRight(point_);
    if (next.parent == point_.parent && next.before == point_.before) break;
    point_ = next;
  }
}

void Selection::EndOfLine() {
  RequireStanding();
  Touch();
  subscript_.reset();
  SetPoint(EndOfParagraph(EndParagraph()));
}

void Selection::Collapse(bool toStart) {
  RequireStanding();
  Touch();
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
