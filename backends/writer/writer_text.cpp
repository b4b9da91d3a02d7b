/*
 * Puts text and table rows into Writer the way Word's requests would. InsertText splits the value
 * with Paragraphs, inserts paragraph breaks between the pieces, and hands each non-empty piece to
 * ApplySubscript while the cursor still spans it. InsertRow reads the cell and table under the
 * view cursor and derives the row from the cell name. It inserts the new row and calls
 * CopyRowFormatting only where Writer's own choice of formatting differs from Word's. It then
 * selects the new row's first cell with SelectText and counts the row in the session.
 */
#include "backends/writer/writer_text.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>

#include "backends/writer/uno_office.h"
#include "word/word_connection.h"

namespace word::writer {
namespace {

using css::uno::Any;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;
using uno_office::ToOUString;

using messages::kNotInTable;

}  // namespace

// Example "a\r\nb\rc\n" gives "a", "b", "c" and a trailing ""; a break at the end always leaves an
// empty last piece, and empty text gives one empty piece.
std::vector<std::u16string_view> Paragraphs(std::u16string_view text) {
  std::vector<std::u16string_view> pieces;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    pieces.push_back(text.substr(start, i - start));
    // A CR followed by LF is one break: the LF is skipped so that it does not start another piece.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// Looks for the same two characters that Paragraphs splits on.
bool HasParagraphBreak(std::u16string_view text) {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// Skips leading non-digits and reads only the first run of digits, so "B3.1.2" gives 3; a name
// without digits gives 0.
int32_t RowOfCellName(const OUString& name) {
  sal_Int32 i = 0;
  while (i < name.getLength() && !(name[i] >= '0' && name[i] <= '9')) ++i;
  int32_t row = 0;
  while (i < name.getLength() && name[i] >= '0' && name[i] <= '9')
    row = row * 10 + (name[i++] - '0');
  return row;
}

void SelectText(const Reference<css::text::XTextViewCursor>& cursor,
                const Reference<css::text::XText>& text) {
  // Moves without selecting to the start, then extends to the end, leaving the cell's whole
  // content selected.
  cursor->gotoRange(text->getStart(), false);
  cursor->gotoRange(text->getEnd(), true);
}

void InsertText(const Reference<css::text::XText>& text,
                const Reference<css::text::XTextCursor>& cursor, std::u16string_view value,
                const std::optional<bool>& subscript) {
  const Reference<css::text::XTextRange> at(cursor, UNO_QUERY_THROW);
  bool first = true;
  for (std::u16string_view piece : Paragraphs(value)) {
    // A break goes before every piece but the first, so n pieces get n-1 breaks.
    if (!first) {
      text->insertControlCharacter(at, css::text::ControlCharacter::PARAGRAPH_BREAK, false);
    }
    first = false;
    // On a collapsed cursor insertString with absorb leaves the new text selected.
    text->insertString(at, ToOUString(piece), true);
    // An empty piece inserts no text and so has nothing selected to format.
    if (subscript.has_value() && !piece.empty()) ApplySubscript(cursor, *subscript);
    // Collapsed so that the next break and piece go after this one.
    cursor->collapseToEnd();
  }
}

void ApplySubscript(const Reference<css::text::XTextCursor>& range, bool on) {
  if (on) {
    // Automatic subscript, which Word's documents call vertAlign subscript.
    const Reference<css::beans::XPropertySet> props(range, UNO_QUERY_THROW);
    props->setPropertyValue("CharEscapement", Any(sal_Int16(-33)));
    props->setPropertyValue("CharEscapementHeight", Any(sal_Int8(58)));
    props->setPropertyValue("CharAutoEscapement", Any(true));
  } else {
    // Text typed after a subscript would carry it on: back to the style's position.
    const Reference<css::beans::XPropertyState> state(range, UNO_QUERY_THROW);
    // Reset to default rather than set to zero, so the paragraph style's position applies again.
    state->setPropertyToDefault("CharEscapement");
    state->setPropertyToDefault("CharEscapementHeight");
  }
}

void InsertRow(Session& session, bool below) {
  // Locks the views through Changing and reads the cell and table at the view cursor's position.
  const Session::Active& current = session.Changing();
  const Reference<css::text::XTextViewCursor> cursor = current.cursor;
  const Reference<css::beans::XPropertySet> at = current.cursorProperties;
  const Reference<css::beans::XPropertySet> cell(at->getPropertyValue("Cell"), UNO_QUERY);
  const Reference<css::text::XTextTable> table(at->getPropertyValue("TextTable"), UNO_QUERY);
  if (!cell.is() || !table.is()) throw WordError(kNotInTable);
  // From 1: a cursor in cell "A3" gives row 3, which is index 2 in the rows.
  const int32_t row = RowOfCellName(cell->getPropertyValue("CellName").get<OUString>());
  const Reference<css::table::XTableRows> rows = table->getRows();
  const int32_t count = rows->getCount();
  // Writer gives a new row the formatting of the row that it is inserted before, or of the
  // last row when it is appended; Word gives it that of the selection's row.
  if (!below) {
    // Above: inserted at index row-1, just before the selection's row, whose formatting Writer
    // then gives it, so no copy is needed.
    rows->insertByIndex(row - 1, 1);
  } else if (row == count) {
    // Below the last row: appended, and the last row is the selection's row.
    rows->insertByIndex(count, 1);
  } else {
    // Below any other row: inserted before the next row, which Writer would copy, so the
    // selection's row is copied instead; for row 3 of 5 the new row is index 3, copied from index
    // 2.
    rows->insertByIndex(row, 1);
    CopyRowFormatting(table, row - 1, row);
  }
  // Word leaves the new row selected; what the programs do next depends only on its first
  // cell, whose content is selected here.
  const Reference<css::text::XText> first(Reference<css::table::XCellRange>(table, UNO_QUERY_THROW)
                                              ->getCellByPosition(0, below ? row : row - 1),
                                          UNO_QUERY_THROW);
  SelectText(cursor, first);
  // One per inserted row; RowsWritten reports this count.
  ++session.rowsAdded;
}

// `from` and `to` are row indexes from 0.
void CopyRowFormatting(const Reference<css::text::XTextTable>& table, int32_t from, int32_t to) {
  static const char* const kRow[] = {"Height", "IsAutoHeight", "BackColor", "BackTransparent"};
  static const char* const kCell[] = {
      "BackColor",         "BackTransparent",      "LeftBorder",         "RightBorder",
      "TopBorder",         "BottomBorder",         "LeftBorderDistance", "RightBorderDistance",
      "TopBorderDistance", "BottomBorderDistance", "VertOrient"};
  static const char* const kText[] = {"ParaStyleName", "ParaAdjust",   "CharWeight",
                                      "CharPosture",   "CharHeight",   "CharFontName",
                                      "CharColor",     "CharUnderline"};
  // Each named property is read from the source and written to the target as it is; a name that
  // either side lacks throws.
  const auto copy = [](const Reference<css::beans::XPropertySet>& source,
                       const Reference<css::beans::XPropertySet>& target, const auto& names) {
    for (const char* name : names) {
      const OUString property = OUString::createFromAscii(name);
      target->setPropertyValue(property, source->getPropertyValue(property));
    }
  };
  const Reference<css::container::XIndexAccess> rows(table->getRows(), UNO_QUERY_THROW);
  copy(Reference<css::beans::XPropertySet>(rows->getByIndex(from), UNO_QUERY_THROW),
       Reference<css::beans::XPropertySet>(rows->getByIndex(to), UNO_QUERY_THROW), kRow);
  const Reference<css::table::XCellRange> cells(table, UNO_QUERY_THROW);
  // Stops at the first column that is missing from either row, so rows with different cell counts
  // are copied only as far as the shorter one.
  for (sal_Int32 column = 0;; ++column) {
    Reference<css::text::XText> source;
    Reference<css::text::XText> target;
    try {
      source.set(cells->getCellByPosition(column, from), UNO_QUERY_THROW);
      target.set(cells->getCellByPosition(column, to), UNO_QUERY_THROW);
    } catch (const css::lang::IndexOutOfBoundsException&) {
      break;  // past the row's last cell
    }
    copy(Reference<css::beans::XPropertySet>(source, UNO_QUERY_THROW),
         Reference<css::beans::XPropertySet>(target, UNO_QUERY_THROW), kCell);
    // In an empty source cell goRight cannot move, and the properties are read at the cell's
    // start.
    const Reference<css::text::XTextCursor> first = source->createTextCursor();
    first->gotoStart(false);
    first->goRight(1, true);  // the first character carries the first run's formatting
    copy(Reference<css::beans::XPropertySet>(first, UNO_QUERY_THROW),
         Reference<css::beans::XPropertySet>(target->createTextCursor(), UNO_QUERY_THROW), kText);
  }
}

}  // namespace word::writer
