#include "backends/check/check_word.h"

#include "i18n/translation.h"
#include "word/word_connection.h"

namespace word {

using text::CodePage;
using text::ShownText;

CheckWord::CheckWord(const CodePage& fileNameCodePage, FillReport& report)
    : engine_(fileNameCodePage), charset_(fileNameCodePage), report_(report) {}

bool CheckWord::BookmarksExists(std::u16string_view name) {
  return engine_.BookmarksExists(name);
}

void CheckWord::InsertAfterBookmarkRange(std::u16string_view name, std::u16string_view) {
  if (!engine_.BookmarksExists(name)) {
    report_.Add(FillReport::Kind::kNoBookmark, ShownText(charset_, name));
  }
}

void CheckWord::BookmarkSelect(std::u16string_view name) {
  selectedTable_ = 0;
  if (!engine_.BookmarksExists(name)) {
    report_.Add(FillReport::Kind::kNoBookmark, ShownText(charset_, name));
  }
}

std::vector<size_t>* CheckWord::Rows(int32_t table) {
  if (missingTables_.count(table) != 0) return nullptr;
  if (auto found = tables_.find(table); found != tables_.end()) return &found->second;
  std::optional<std::vector<size_t>> cells = engine_.TableRowCells(table);
  if (!cells) {
    missingTables_.insert(table);
    report_.Add(FillReport::Kind::kNoTable, i18n::Tr("table %1", {std::to_string(table)}));
    return nullptr;
  }
  return &tables_.emplace(table, std::move(*cells)).first->second;
}

int32_t CheckWord::TableRowsCount(int32_t table) {
  const std::vector<size_t>* rows = Rows(table);
  // A table that is not there reads as one row, so that the fill goes on to its next rows.
  return rows == nullptr ? 1 : static_cast<int32_t>(rows->size());
}

void CheckWord::TableCellSelect(int32_t table, int32_t row, int32_t column) {
  selectedTable_ = 0;
  const std::vector<size_t>* rows = Rows(table);
  if (rows == nullptr) return;
  selectedTable_ = table;
  selectedRow_ = row < 1 ? 1 : static_cast<size_t>(row);
  const bool rowThere = row >= 1 && static_cast<size_t>(row) <= rows->size();
  if (rowThere && column >= 1 && static_cast<size_t>(column) <= (*rows)[selectedRow_ - 1]) return;
  if (!rowThere) selectedTable_ = 0;
  // Once for each column of a table, however many rows miss it.
  if (shortColumns_.emplace(table, column).second) {
    report_.Add(FillReport::Kind::kShortRow,
                i18n::Tr("table %1, row %2, column %3",
                         {std::to_string(table), std::to_string(row), std::to_string(column)}));
  }
}

void CheckWord::TypeTextAtSelection(std::u16string_view) {
  // The text was checked at the seam; the check writes nothing.
}

void CheckWord::SelectionInsertRowsBelow(int32_t numRows) {
  SelectionInsertRows(numRows);
}

void CheckWord::SelectionInsertRows(int32_t numRows) {
  if (selectedTable_ == 0 || numRows < 1) return;
  // New rows are like the selected one.
  std::vector<size_t>& rows = tables_.at(selectedTable_);
  rows.insert(rows.end(), static_cast<size_t>(numRows), rows[selectedRow_ - 1]);
}

}  // namespace word
