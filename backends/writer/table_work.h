// The Writer backend's batched table work: the table filler's requests on one table, answered
// from what the backend knows (a TableBatch) and sent to Writer in bulk: the row count after its
// own insertions, the selected cell, the texts typed into whole cells, the rows added below.
// Every other request first settles this work: sends what is pending and puts the view cursor
// where Word's selection would be.
#pragma once

#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <cstdint>
#include <string_view>

#include "backends/writer/table_batch.h"
#include "backends/writer/writer_session.h"

namespace word::writer {

class TableWork {
 public:
  // Takes up the table filler's work on Word's table `index`, settling the work on another one.
  const TableBatch& WorkOn(Session& session, int32_t index);

  // Checks that the cell exists and is a cell of its own (no lower part of a vertically merged
  // cell), asking the office only about columns not yet known.
  void CheckCell(int32_t row, int32_t column);
  void SelectCell(int32_t row, int32_t column) { work.SelectCell(row, column); }
  // Whether the selection is a cell of the table worked on.
  bool HasSelectedRow() const { return work.row != 0; }
  void TypeIntoCell(std::u16string_view text) { work.TypeIntoCell(text); }
  // A row below the selection's row, taking its formatting; the new row's first cell is
  // selected, as after Word's InsertRowsBelow.
  void AddRowBelow(Session& session);

  // Before any request that the table work does not answer: the document as it would stand.
  void Settle();
  // Lets go of the work and of the office's objects that it holds, sending nothing.
  void Drop() { work = Work{}; }

 private:
  // The bookkeeping, and the office's objects that it goes to.
  struct Work : TableBatch {
    Reference<css::text::XTextTable> table;
    Reference<css::table::XTableRows> rows;
    Reference<css::text::XTextViewCursor> cursor;  // of the table's document
  } work;

  void Send();
  template <typename Step>
  void DroppingOnFailure(const Step& step);
  void SendPending();
  void SendTexts(int32_t lastRow);
  void FollowWithCursor(const Reference<css::table::XCellRange>& cells, int32_t column,
                        int32_t row);
  void PlaceCursor();
};

}  // namespace word::writer
