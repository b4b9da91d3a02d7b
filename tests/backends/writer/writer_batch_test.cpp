// The Writer backend's table batching without an office: how the texts typed into cells group
// into the ranges sent, when added rows must go before another one, and which cells the office
// is asked about.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "backends/writer/table_batch.h"

namespace {

using word::writer::TableBatch;
using Cells = std::vector<std::pair<int32_t, int32_t>>;
using Asked = std::vector<std::pair<int32_t, int32_t>>;

// A table of `rows` rows that the office has, none of its cells known yet.
TableBatch Batch(int32_t rows) {
  TableBatch batch;
  batch.index = 1;
  batch.rowCount = rows;
  batch.known.assign(static_cast<size_t>(rows), 0);
  return batch;
}

// Each cell typed into as the table filler does: selected, then its text typed.
void Type(TableBatch& batch, const Cells& cells) {
  for (const auto& [row, column] : cells) {
    batch.SelectCell(row, column);
    batch.TypeIntoCell(u"r" + std::u16string(1, char16_t(u'0' + row % 10)));
  }
}

// Rows first .. last, columns left .. right.
Cells Square(int32_t first, int32_t last, int32_t left, int32_t right) {
  Cells cells;
  for (int32_t row = first; row <= last; ++row) {
    for (int32_t column = left; column <= right; ++column) cells.emplace_back(row, column);
  }
  return cells;
}

Cells Join(Cells a, const Cells& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A block as "top-bottom:left-right", checking that each of its runs spans its columns and
// holds a text per cell, in the order of the columns.
std::string Describe(const TableBatch::TextBlock& block) {
  int32_t expectedRow = block.Top();
  for (const TableBatch::TextRun& run : block.runs) {
    EXPECT_EQ(run.row, expectedRow++);
    EXPECT_EQ(run.left, block.Left());
    EXPECT_EQ(run.right, block.Right());
    int32_t column = run.left;
    for (auto text = run.begin; text != run.end; ++text) {
      EXPECT_EQ(text->first, std::make_pair(run.row, column++));
    }
    EXPECT_EQ(column, run.right + 1);
  }
  return std::to_string(block.Top()) + "-" + std::to_string(block.Bottom()) + ":" +
         std::to_string(block.Left()) + "-" + std::to_string(block.Right());
}

TEST(WriterTableBatch, TextsGroupIntoRangesOfRowsWithTheSameColumns) {
  struct Case {
    const char* name;
    Cells typed;
    int32_t lastRow;
    std::vector<std::string> blocks;
  };
  constexpr int32_t kAll = 1 << 30;
  const Case cases[] = {
      {"one cell", {{2, 3}}, kAll, {"2-2:3-3"}},
      {"a row's cells side by side", Square(2, 2, 1, 3), kAll, {"2-2:1-3"}},
      {"a gap in a row parts it", {{2, 1}, {2, 3}}, kAll, {"2-2:1-1", "2-2:3-3"}},
      {"rows one under another", Square(2, 4, 1, 3), kAll, {"2-4:1-3"}},
      {"rows of other columns",
       Join(Square(2, 2, 1, 3), Square(3, 3, 1, 2)),
       kAll,
       {"2-2:1-3", "3-3:1-2"}},
      {"a row between them missing",
       Join(Square(2, 2, 1, 2), Square(4, 4, 1, 2)),
       kAll,
       {"2-2:1-2", "4-4:1-2"}},
      // Each row's second run follows the first in the order sent, not the row above it.
      {"two runs in each row",
       Join(Square(2, 3, 1, 2), Square(2, 3, 4, 5)),
       kAll,
       {"2-2:1-2", "2-2:4-5", "3-3:1-2", "3-3:4-5"}},
      {"at most a hundred rows a range",
       Square(1, 250, 1, 2),
       kAll,
       {"1-100:1-2", "101-200:1-2", "201-250:1-2"}},
      {"the rows chosen only", Square(1, 5, 1, 2), 3, {"1-3:1-2"}},
      {"none chosen", Square(4, 5, 1, 2), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableBatch batch = Batch(300);
    Type(batch, c.typed);
    std::vector<std::string> blocks;
    for (const TableBatch::TextBlock& block : batch.TextBlocks(c.lastRow)) {
      blocks.push_back(Describe(block));
      batch.Sent(block);
    }
    EXPECT_EQ(blocks, c.blocks);
    // What was sent is gone; the rows not chosen keep theirs.
    size_t kept = 0;
    for (const auto& [row, column] : c.typed) kept += row > c.lastRow ? 1 : 0;
    EXPECT_EQ(batch.texts.size(), kept);
    for (const auto& [cell, text] : batch.texts) EXPECT_GT(cell.first, c.lastRow);
  }
}

TEST(WriterTableBatch, TypingReplacesTheSelectedCellThenAppends) {
  TableBatch batch = Batch(3);
  batch.SelectCell(2, 1);
  batch.TypeIntoCell(u"a");
  batch.TypeIntoCell(u"b");
  EXPECT_EQ(batch.texts.at({2, 1}), u"ab");
  EXPECT_FALSE(batch.wholeCell);
  batch.SelectCell(2, 1);
  EXPECT_TRUE(batch.wholeCell);
  batch.TypeIntoCell(u"c");
  EXPECT_EQ(batch.texts.at({2, 1}), u"c");
  EXPECT_EQ(batch.texts.size(), 1u);
}

TEST(WriterTableBatch, AddedRowsWaitUntilTheyMustGo) {
  struct Case {
    const char* name;
    int32_t rowsAdded;                     // below the last of 3 rows, one under another
    Cells typed;                           // then these cells typed into
    std::pair<int32_t, int32_t> selected;  // and this cell selected before the next row
    bool sendsFirst;
  };
  const Case cases[] = {
      {"the first row", 0, {}, {3, 2}, false},
      {"the first row with texts above", 0, Square(1, 3, 1, 2), {3, 2}, false},
      {"under the rows added", 5, Square(8, 8, 1, 2), {8, 2}, false},
      {"a row short of a block", TableBatch::kRowsPerBlock - 1, {}, {502, 1}, false},
      {"a block full", TableBatch::kRowsPerBlock, {}, {503, 1}, true},
      {"elsewhere than under them", 2, {}, {2, 1}, true},
      {"above texts typed", 0, Square(3, 3, 1, 1), {2, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableBatch batch = Batch(3);
    batch.SelectCell(3, 1);
    for (int32_t i = 0; i < c.rowsAdded; ++i) batch.AddRowBelow();
    Type(batch, c.typed);
    batch.SelectCell(c.selected.first, c.selected.second);
    EXPECT_EQ(batch.SendsBeforeRowBelow(), c.sendsFirst);
  }
}

TEST(WriterTableBatch, AddingRowsKeepsTheCountAndSelectsTheNewRow) {
  TableBatch batch = Batch(3);
  batch.SelectCell(3, 2);
  batch.AddRowBelow();
  batch.AddRowBelow();
  EXPECT_EQ(batch.rowCount, 5);
  EXPECT_EQ(batch.OfficeRows(), 3);
  EXPECT_EQ(batch.below, 3);
  EXPECT_EQ(batch.added, 2);
  EXPECT_EQ(std::make_pair(batch.row, batch.column), std::make_pair(5, 1));
  EXPECT_TRUE(batch.wholeCell);
  EXPECT_FALSE(batch.IsAdded(3));
  EXPECT_TRUE(batch.IsAdded(4));
  EXPECT_TRUE(batch.IsAdded(5));
  batch.RowsSent();
  EXPECT_EQ(batch.OfficeRows(), 5);
  EXPECT_FALSE(batch.IsAdded(4));
}

TEST(WriterTableBatch, TheOfficeIsAskedOnlyAboutCellsNotYetKnown) {
  TableBatch batch = Batch(3);
  Asked asked;
  const auto ask = [&](int32_t row, int32_t column) {
    asked.emplace_back(row, column);
    return false;
  };
  batch.CheckCell(2, 3, ask);  // the cells before it too, each a cell of its own
  batch.CheckCell(2, 2, ask);  // known: the row has three cells of their own
  batch.CheckCell(2, 4, ask);
  batch.CheckCell(3, 1, ask);
  EXPECT_EQ(asked, (Asked{{2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 1}}));

  // A cell that the office refuses stays unknown.
  EXPECT_THROW(
      batch.CheckCell(1, 2, [](int32_t, int32_t) -> bool { throw word::WordError("none"); }),
      word::WordError);
  asked.clear();
  batch.CheckCell(1, 2, ask);
  EXPECT_EQ(asked, (Asked{{1, 1}, {1, 2}}));

  // Outside the table: Word's refusal, without asking.
  asked.clear();
  for (const auto& [row, column] : Cells{{0, 1}, {4, 1}, {1, 0}, {-1, 1}}) {
    SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
    EXPECT_THROW(batch.CheckCell(row, column, ask), word::WordError);
  }
  EXPECT_TRUE(asked.empty());
}

TEST(WriterTableBatch, CellsOfAddedRowsAreAskedOfTheRowThatWriterCopies) {
  struct Case {
    const char* name;
    int32_t addBelow;  // the row selected when two rows are added
    Cells checked;
    Asked asked;
  };
  const Case cases[] = {
      // Appended rows copy the last row.
      {"appended", 3, {{4, 2}, {5, 2}, {5, 3}, {4, 1}}, {{3, 1}, {3, 2}, {3, 3}}},
      // Inserted ones copy the row after them; the rows below them are the office's, moved.
      {"inserted", 1, {{2, 2}, {3, 2}, {4, 2}, {5, 1}}, {{2, 1}, {2, 2}, {3, 1}}},
      {"rows above them", 1, {{1, 2}}, {{1, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableBatch batch = Batch(3);
    batch.SelectCell(c.addBelow, 1);
    batch.AddRowBelow();
    batch.AddRowBelow();
    Asked asked;
    for (const auto& [row, column] : c.checked) {
      batch.CheckCell(row, column, [&](int32_t r, int32_t k) {
        asked.emplace_back(r, k);
        return false;
      });
    }
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(WriterTableBatch, SentRowsKeepWhatIsKnownOfTheirCells) {
  TableBatch batch = Batch(3);
  const auto ignore = [](int32_t, int32_t) { return false; };
  batch.CheckCell(3, 2, ignore);
  batch.SelectCell(1, 1);
  batch.AddRowBelow();            // row 2 is added, copying the office's row 2
  batch.CheckCell(2, 2, ignore);  // asks about office row 2
  batch.RowsSent();
  EXPECT_EQ(batch.known, (std::vector<int32_t>{0, 2, 2, 2}));
  Asked asked;
  const auto ask = [&](int32_t row, int32_t column) {
    asked.emplace_back(row, column);
    return false;
  };
  for (const auto& [row, column] : Cells{{2, 2}, {3, 2}, {4, 2}, {4, 3}, {1, 1}}) {
    batch.CheckCell(row, column, ask);
  }
  EXPECT_EQ(asked, (Asked{{4, 3}, {1, 1}}));
}

// The lower part of a vertically merged cell (Writer's covered cell) is refused with the
// embedded engine's text, in Word's numbering of the rows; the cells after it in the row are
// still there.
TEST(WriterTableBatch, RefusesTheLowerPartOfAVerticallyMergedCell) {
  TableBatch batch = Batch(3);
  batch.index = 2;
  Asked asked;
  // Row 3, column 2 of the office's table is covered by the cell above it.
  const auto ask = [&](int32_t row, int32_t column) {
    asked.emplace_back(row, column);
    return row == 3 && column == 2;
  };
  const auto refusal = [&](int32_t row, int32_t column) {
    try {
      batch.CheckCell(row, column, ask);
    } catch (const word::WordError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(refusal(3, 1), "");
  const std::string merged =
      "The requested member of the collection does not exist. (the cell is part of the "
      "vertically merged cell above it)";
  EXPECT_EQ(refusal(3, 2), merged);
  EXPECT_EQ(refusal(3, 2), merged);  // asked again, refused again
  EXPECT_EQ(refusal(3, 3), "");
  EXPECT_EQ(asked, (Asked{{3, 1}, {3, 2}, {3, 2}, {3, 2}, {3, 3}}));

  // Rows added above it move it down: it is refused in Word's row 4.
  batch.SelectCell(1, 1);
  batch.AddRowBelow();
  EXPECT_EQ(refusal(4, 2), merged);
}

}  // namespace
