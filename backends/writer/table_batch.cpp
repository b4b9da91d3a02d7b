/*
 * Carries out the batch's bookkeeping: selecting and typing into cells, deciding when added rows
 * must be sent, and grouping pending texts into blocks. The blocks hold iterators into texts,
 * which Sent erases.
 */
#include "backends/writer/table_batch.h"

#include <iterator>
#include <string>

#include "i18n/translation.h"

namespace word::writer {

void TableBatch::RefuseMerged() const {
  // Word's text, then the reason, as the embedded engine gives them; the fill names the cell.
  throw WordError(std::string(messages::kNoSuchMember) + " (" +
                  i18n::Tr("the cell is part of the vertically merged cell above it") + ")");
}

void TableBatch::SelectCell(int32_t cellRow, int32_t cellColumn) {
  row = cellRow;
  column = cellColumn;
  // The next typing replaces the cell's content, and the view cursor must be placed again.
  wholeCell = true;
  cursorPlaced = false;
}

void TableBatch::TypeIntoCell(std::u16string_view text) {
  std::u16string& content = texts[{row, column}];
  if (wholeCell) content.clear();
  content += text;
  wholeCell = false;
  cursorPlaced = false;
}

bool TableBatch::SendsBeforeRowBelow() const {
  // The selection is the last added row, so a new row extends the pending ones: below 4, added 2,
  // row 6.
  const bool continues = added > 0 && row == below + added;
  // The map orders by row, so its last key holds the highest row with pending text.
  const bool textsBelow = !texts.empty() && texts.rbegin()->first.first > row;
  return (added > 0 && !continues) || textsBelow || added >= kRowsPerBlock;
}

void TableBatch::AddRowBelow() {
  const int32_t selected = row;
  if (added == 0) {
    below = selected;
    addedKnown = 0;
  }
  ++added;
  ++rowCount;
  SelectCell(selected + 1, 1);
}

void TableBatch::RowsSent() {
  // The added rows become office rows below+1 .. below+added: below 3, added 2 fills known[3] and
  // known[4] with addedKnown.
  known.insert(known.begin() + below, static_cast<size_t>(added), addedKnown);
  added = 0;
  below = 0;
}

std::vector<TableBatch::TextBlock> TableBatch::TextBlocks(int32_t lastRow) {
  std::vector<TextRun> runs;
  for (Texts::iterator it = texts.begin(); it != texts.end();) {
    const auto [textRow, textColumn] = it->first;
    if (textRow > lastRow) break;  // the texts stand in the order of their rows
    TextRun run{textRow, textColumn, textColumn, it, std::next(it)};
    while (run.end != texts.end() && run.end->first.first == textRow &&
           run.end->first.second == run.right + 1) {
      ++run.right;
      ++run.end;
    }
    runs.push_back(run);
    it = run.end;
  }
  std::vector<TextBlock> blocks;
  // Cells (1,2), (1,3), (2,2), (2,3), (3,2) give runs 1:2-3, 2:2-3, 3:2-2, and blocks rows 1-2
  // columns 2-3 and row 3 column 2.
  for (size_t first = 0; first < runs.size();) {
    size_t last = first;
    while (last + 1 < runs.size() && last + 1 - first < kRowsPerRange &&
           runs[last + 1].row == runs[last].row + 1 && runs[last + 1].left == runs[first].left &&
           runs[last + 1].right == runs[first].right) {
      ++last;
    }
    blocks.push_back(TextBlock{{runs.begin() + static_cast<std::ptrdiff_t>(first),
                                runs.begin() + static_cast<std::ptrdiff_t>(last + 1)}});
    first = last + 1;
  }
  return blocks;
}

void TableBatch::Sent(const TextBlock& block) {
  for (const TextRun& run : block.runs) texts.erase(run.begin, run.end);
}

}  // namespace word::writer
