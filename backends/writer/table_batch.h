// What the Writer backend's table work knows without asking the office, and how it batches: the
// table's row count with the rows not yet sent, the cells known to exist, the rows added below
// the selection and not yet sent, the selection, the texts typed into cells and not yet sent;
// when the added rows must go before another one, and how the texts group into the ranges sent.
// Plain bookkeeping: the office is asked only through the caller's function.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "word/word_connection.h"

namespace word::writer {

struct TableBatch {
  // Added rows are sent in blocks of a fixed size as the fill goes. The boxes of rows that
  // Writer adds together share their formats, and a box given its text takes a format of its own
  // after a walk over the frames of all boxes that share it: larger blocks cost quadratically.
  static constexpr int32_t kRowsPerBlock = 500;
  // Texts go to Writer in ranges of at most this many rows. A range keeps a cursor in each of
  // its cells, and every cell text replaced walks all cursors of the document.
  static constexpr size_t kRowsPerRange = 100;

  // The texts that replace the content of cells, by row and column, not yet sent.
  using Texts = std::map<std::pair<int32_t, int32_t>, std::u16string>;

  // The texts of cells side by side in one row, columns left .. right.
  struct TextRun {
    int32_t row;
    int32_t left;
    int32_t right;
    Texts::iterator begin;
    Texts::iterator end;
  };
  // Runs of the same columns in consecutive rows, sent as one range.
  struct TextBlock {
    std::vector<TextRun> runs;
    int32_t Top() const { return runs.front().row; }
    int32_t Bottom() const { return runs.back().row; }
    int32_t Left() const { return runs.front().left; }
    int32_t Right() const { return runs.front().right; }
  };

  int32_t index = 0;     // Word's number of the table; 0 while there is no work
  int32_t rowCount = 0;  // pending rows included
  // The cells known in each row that the office has: the first `known` columns exist and are
  // cells of their own.
  std::vector<int32_t> known;

  // Rows added below row `below` and not yet sent: rows below+1 .. below+added.
  int32_t below = 0;
  int32_t added = 0;
  int32_t addedKnown = 0;  // the cells known in each of them

  // The selection: the cell, its whole content or the insertion point after its text.
  int32_t row = 0;
  int32_t column = 0;
  bool wholeCell = false;
  bool cursorPlaced = true;

  Texts texts;

  int32_t OfficeRows() const { return rowCount - added; }
  bool IsAdded(int32_t r) const { return added > 0 && r > below && r <= below + added; }

  // Checks that the cell exists and is a cell of its own, asking the office only about columns
  // not yet known: askOffice(row, column) for a row as the office has it now, raising when it
  // has no such cell, and answering whether the cell there is the lower part of a vertically
  // merged cell (Word refuses such a part, addressed in its own row).
  template <typename AskOffice>
  void CheckCell(int32_t cellRow, int32_t cellColumn, const AskOffice& askOffice) {
    if (cellRow < 1 || cellColumn < 1 || cellRow > rowCount) {
      throw WordError(messages::kNoSuchMember);
    }
    if (IsAdded(cellRow)) {
      // Added rows have the cells of the row that Writer copies: the last row when they are
      // appended, else the row after them.
      const int32_t copied = below == OfficeRows() ? below : below + 1;
      if (cellColumn > addedKnown) {
        CheckOfficeCell(copied, cellColumn, askOffice);
        addedKnown = std::max(addedKnown, known[static_cast<size_t>(copied - 1)]);
      }
      return;
    }
    CheckOfficeCell(cellRow > below + added ? cellRow - added : cellRow, cellColumn, askOffice);
  }

  // The same for a row as the office has it now. The columns of a row are asked in turn, so
  // that what is known of a row is its first cells.
  template <typename AskOffice>
  void CheckOfficeCell(int32_t officeRow, int32_t cellColumn, const AskOffice& askOffice) {
    int32_t& rowKnown = known[static_cast<size_t>(officeRow - 1)];
    for (int32_t c = rowKnown + 1; c <= cellColumn; ++c) {
      if (!askOffice(officeRow, c)) {
        rowKnown = c;
        continue;
      }
      // A part of a merged cell: what lies after it in the row is asked again each time.
      if (c == cellColumn || askOffice(officeRow, cellColumn)) RefuseMerged();
      return;
    }
  }

  // Word's refusal of the lower part of a vertically merged cell.
  [[noreturn]] void RefuseMerged() const;

  void SelectCell(int32_t cellRow, int32_t cellColumn);

  // Typing into the selected cell, as Word's TypeText does: over its whole content, or after
  // what was typed before.
  void TypeIntoCell(std::u16string_view text);

  // Whether what is pending must go to the office before a row is added below the selection's
  // row: rows added elsewhere, texts below it, or a full block.
  bool SendsBeforeRowBelow() const;

  // A row below the selection's row, not yet sent; the new row's first cell is selected, as
  // after Word's InsertRowsBelow.
  void AddRowBelow();

  // The added rows have gone to the office, with the cells known in them.
  void RowsSent();

  // The pending texts of rows 1 .. lastRow: each run of cells of a row, and the same run in the
  // rows below it, as one block of at most kRowsPerRange rows.
  std::vector<TextBlock> TextBlocks(int32_t lastRow);

  // The block's texts have gone to the office.
  void Sent(const TextBlock& block);
};

}  // namespace word::writer
