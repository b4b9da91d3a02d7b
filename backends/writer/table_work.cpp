#include "backends/writer/table_work.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/text/XText.hpp>
#include <limits>

#include "backends/writer/uno_office.h"
#include "backends/writer/writer_text.h"

namespace word::writer {
namespace {

using css::uno::Any;
using css::uno::UNO_QUERY_THROW;
using uno_office::ToOUString;

}  // namespace

const TableBatch& TableWork::WorkOn(Session& session, int32_t index) {
  if (work.index == index && index != 0) return work;
  Settle();
  const Reference<css::text::XTextTable> table = session.Table(index);
  Work fresh;
  fresh.index = index;
  fresh.table = table;
  fresh.rows = table->getRows();
  fresh.cursor = session.active.cursor;
  fresh.rowCount = fresh.rows->getCount();
  fresh.known.assign(static_cast<size_t>(fresh.rowCount), 0);
  work = std::move(fresh);
  return work;
}

void TableWork::CheckCell(int32_t row, int32_t column) {
  work.CheckCell(row, column, [&](int32_t officeRow, int32_t officeColumn) {
    const Reference<css::beans::XPropertySet> cell(
        Reference<css::table::XCellRange>(work.table, UNO_QUERY_THROW)
            ->getCellByPosition(officeColumn - 1, officeRow - 1),
        UNO_QUERY_THROW);
    // Writer keeps the lower parts of a vertically merged cell as cells of their own, covered by
    // the cell above them and never shown: their row span is negative.
    sal_Int32 rowSpan = 1;
    cell->getPropertyValue("RowSpan") >>= rowSpan;
    return rowSpan < 1;
  });
}

void TableWork::AddRowBelow(Session& session) {
  if (work.SendsBeforeRowBelow()) Send();
  work.AddRowBelow();
  ++session.rowsAdded;
  CheckCell(work.row, 1);
}

// Sends the pending rows and texts; the selection stays where it is known to be. What fails
// to go is dropped: sending it again could add the rows twice.
void TableWork::Send() {
  if (work.index != 0) DroppingOnFailure([&] { SendPending(); });
}

template <typename Step>
void TableWork::DroppingOnFailure(const Step& step) {
  try {
    step();
  } catch (...) {
    work = Work{};
    throw;
  }
}

void TableWork::SendPending() {
  // Texts typed above the new rows went in before them in Word: the rows copy their row.
  SendTexts(work.added > 0 ? work.below : 0);
  if (work.added > 0) {
    const int32_t officeRows = work.OfficeRows();
    if (work.below == officeRows) {
      // Writer gives appended rows the formatting of the last row, the selection's.
      work.rows->insertByIndex(officeRows, work.added);
    } else {
      // Inserted inside, they would take that of the row after them: copied from the row.
      work.rows->insertByIndex(work.below, work.added);
      for (int32_t i = 0; i < work.added; ++i) {
        CopyRowFormatting(work.table, work.below - 1, work.below + i);
      }
    }
    work.RowsSent();
  }
  SendTexts(std::numeric_limits<int32_t>::max());
}

// Sets the pending texts of rows 1 .. lastRow, a block of them at a time.
void TableWork::SendTexts(int32_t lastRow) {
  const Reference<css::table::XCellRange> cells(work.table, UNO_QUERY_THROW);
  for (const TableBatch::TextBlock& block : work.TextBlocks(lastRow)) {
    css::uno::Sequence<css::uno::Sequence<Any>> data(static_cast<sal_Int32>(block.runs.size()));
    for (size_t i = 0; i < block.runs.size(); ++i) {
      css::uno::Sequence<Any>& line = data.getArray()[i];
      line.realloc(block.Right() - block.Left() + 1);
      Any* value = line.getArray();
      for (auto text = block.runs[i].begin; text != block.runs[i].end; ++text) {
        *value++ <<= ToOUString(text->second);
      }
    }
    FollowWithCursor(cells, block.Left(), block.Bottom());
    try {
      Reference<css::sheet::XCellRangeData>(
          cells->getCellRangeByPosition(block.Left() - 1, block.Top() - 1, block.Right() - 1,
                                        block.Bottom() - 1),
          UNO_QUERY_THROW)
          ->setDataArray(data);
    } catch (const css::lang::DisposedException&) {
      throw;
    } catch (const css::uno::RuntimeException&) {
      // A block that Writer cannot address as a range (merged or split cells): cell by cell.
      for (const TableBatch::TextRun& run : block.runs) {
        for (auto text = run.begin; text != run.end; ++text) {
          Reference<css::text::XText>(
              cells->getCellByPosition(text->first.second - 1, text->first.first - 1),
              UNO_QUERY_THROW)
              ->setString(ToOUString(text->second));
        }
      }
    }
    work.Sent(block);
  }
}

// Writer ends the views' lock for a moment whenever it inserts rows or hands out a cell range,
// and lays the document out as far as the view cursor. Left after the table, where the
// selection may have been before the table work, the cursor would have it lay out all rows
// added since the last time in one pass, which costs more than linear in the rows. So the
// cursor goes along with the texts sent, to the last row of each range, and each pass lays out
// only the rows that came since. PlaceCursor puts it where the selection is, which is in the
// table whenever there is a selected row.
void TableWork::FollowWithCursor(const Reference<css::table::XCellRange>& cells, int32_t column,
                                 int32_t row) {
  if (work.row == 0) return;
  work.cursor->gotoRange(
      Reference<css::text::XText>(cells->getCellByPosition(column - 1, row - 1), UNO_QUERY_THROW)
          ->getStart(),
      false);
  work.cursorPlaced = false;
}

// Sends the pending work and puts the view cursor where the selection is known to be.
void TableWork::PlaceCursor() {
  Send();
  if (work.index == 0 || work.row == 0 || work.cursorPlaced) return;
  const Reference<css::text::XText> cell(
      Reference<css::table::XCellRange>(work.table, UNO_QUERY_THROW)
          ->getCellByPosition(work.column - 1, work.row - 1),
      UNO_QUERY_THROW);
  if (work.wholeCell) {
    SelectText(work.cursor, cell);
  } else {
    work.cursor->gotoRange(cell->getEnd(), false);
  }
  work.cursorPlaced = true;
}

void TableWork::Settle() {
  if (work.index == 0) return;
  DroppingOnFailure([&] { PlaceCursor(); });
  work = Work{};
}

}  // namespace word::writer
