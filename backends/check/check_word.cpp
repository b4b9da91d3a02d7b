/*
 * Wraps a DocxWord engine behind the WordConnection interface, so a fill runs against the template
 * without Word being started. Requests that select or look up a place first record that place with
 * AtBookmark or AtCell and note what the template lacks. They then run on the engine through Run,
 * which turns a WordError into at most one report entry per place and returns false instead of
 * throwing. Footing carries the outcome of the last Bookmark.Select or Cell.Select forward.
 * AtSelection runs only from a landed selection, and AddingRows also runs from a row-only one, so
 * after a refused selection the requests that follow are skipped rather than reported again.
 */
#include "backends/check/check_word.h"

#include "i18n/translation.h"
#include "word/request_place.h"

namespace word {

using text::CodePage;
using text::ShownText;

CheckWord::CheckWord(const CodePage& fileNameCodePage, FillReport& report,
                     docx::PackageLimits limits)
    : engine_(fileNameCodePage, limits), charset_(fileNameCodePage), report_(report) {}

void CheckWord::AtBookmark(std::u16string_view name) {
  bookmark_ = ShownText(charset_, name);
}

void CheckWord::AtCell(int32_t table, int32_t row, int32_t column) {
  bookmark_.clear();
  table_ = table;
  row_ = row;
  column_ = column;
}

// Only WordError is caught; any other exception leaves the check. Example: a refusal at table 2,
// row 5, column 3 gets the key "table 2 column 3", and the same refusal at row 6 shares that key,
// so only one entry is reported. If table 2 was already noted missing, the key is "table 2" alone,
// and row 0 gives that key too.
template <typename Request>
bool CheckWord::Run(Request&& request) {
  try {
    request();
    return true;
  } catch (const WordError& e) {
    // Named as the layouts name a failing request, with the same words (word/request_place.h),
    // so that the text is the fill's own.
    std::string key;
    if (!bookmark_.empty()) {
      key = "bookmark " + bookmark_;
    } else {
      // A missing table once, a column of a table once, however many rows meet it.
      key = "table " + std::to_string(table_);
      if (row_ > 0 && missingTables_.count(table_) == 0)
        key += " column " + std::to_string(column_);
    }
    if (refusedAt_.insert(key).second) {
      report_.Add(FillReport::Kind::kRefused, !bookmark_.empty()
                                                  ? FailureAtBookmark(bookmark_, e.what())
                                                  : FailureAtCell(table_, row_, column_, e.what()));
    }
    return false;
  }
}

void CheckWord::NoteIfNoBookmark(std::u16string_view name) {
  if (!engine_.BookmarksExists(name)) {
    report_.Add(FillReport::Kind::kNoBookmark, ShownText(charset_, name));
  }
}

bool CheckWord::HasTable(int32_t table) {
  if (engine_.HasTable(table)) return true;
  if (missingTables_.insert(table).second) {
    report_.Add(FillReport::Kind::kNoTable, TablePlace(table));
  }
  return false;
}

// Also noted when the engine finds no such row and so gives no cell count, or when the column is
// below 1 or past the row's last cell, for example column 4 of a row of 3 cells.
void CheckWord::NoteIfShortRow(int32_t table, int32_t row, int32_t column) {
  const std::optional<size_t> cells = engine_.RowCells(table, row);
  if (cells && column >= 1 && static_cast<size_t>(column) <= *cells) return;
  // Once for each column of a table, however many rows miss it.
  if (shortColumns_.emplace(table, column).second) {
    report_.Add(FillReport::Kind::kShortRow, CellPlace(table, row, column));
  }
}

// Tries columns 1, 2, ... in order and stops at the first one the engine accepts. These attempts
// bypass Run, so their refusals add nothing to the report.
bool CheckWord::LandInRow(int32_t table, int32_t row) {
  const size_t cells = engine_.RowCells(table, row).value_or(0);
  for (size_t column = 1; column <= cells; ++column) {
    try {
      engine_.TableCellSelect(table, row, static_cast<int32_t>(column));
      return true;
    } catch (const WordError&) {
      // covered by a merged cell: the next one
    }
  }
  return false;
}

// Answers without Run: a WordError from the engine reaches the caller and nothing is reported.
bool CheckWord::BookmarksExists(std::u16string_view name) {
  AtBookmark(name);
  return engine_.BookmarksExists(name);
}

void CheckWord::InsertDocumentTextAfterBookmark(std::u16string_view name,
                                                std::u16string_view text) {
  // The selection stays where it was, whatever the engine answers.
  AtBookmark(name);
  NoteIfNoBookmark(name);
  Run([&] { engine_.BookmarkRangeInsertAfter(name, text); });
}

void CheckWord::BookmarkSelect(std::u16string_view name) {
  AtBookmark(name);
  NoteIfNoBookmark(name);
  footing_ = Run([&] { engine_.BookmarkSelect(name); }) ? Footing::kLanded : Footing::kLost;
}

int32_t CheckWord::TableRowsCount(int32_t table) {
  // Row 0 makes a refusal here reported against the table alone.
  AtCell(table, 0, 0);
  HasTable(table);
  // A table that is not there reads as one row, so that the fill goes on to its next rows.
  int32_t rows = 1;
  Run([&] { rows = engine_.TableRowsCount(table); });
  return rows;
}

void CheckWord::TableCellSelect(int32_t table, int32_t row, int32_t column) {
  AtCell(table, row, column);
  if (HasTable(table)) NoteIfShortRow(table, row, column);
  // A refusal is already reported by Run; LandInRow only decides whether row inserts may still
  // follow.
  if (Run([&] { engine_.TableCellSelect(table, row, column); })) {
    footing_ = Footing::kLanded;
  } else {
    footing_ = LandInRow(table, row) ? Footing::kRowOnly : Footing::kLost;
  }
}

template <typename Request>
void CheckWord::AtSelection(Request&& request) {
  if (footing_ != Footing::kLanded) return;
  if (!Run(request)) footing_ = Footing::kLost;
}

template <typename Request>
void CheckWord::AddingRows(Request&& request) {
  // Succeeding from kRowOnly lands the selection, so the requests after the rows are added act on
  // the selection again.
  if (footing_ == Footing::kLost) return;
  footing_ = Run(request) ? Footing::kLanded : Footing::kLost;
}

void CheckWord::TypeDocumentText(std::u16string_view text) {
  AtSelection([&] { engine_.SelectionTypeText(text); });
}

void CheckWord::SelectionInsertRowsBelow(int32_t numRows) {
  AddingRows([&] { engine_.SelectionInsertRowsBelow(numRows); });
}

void CheckWord::SelectionInsertRows(int32_t numRows) {
  AddingRows([&] { engine_.SelectionInsertRows(numRows); });
}

void CheckWord::SelectionMoveRight(int32_t unit, int32_t count) {
  AtSelection([&] { engine_.SelectionMoveRight(unit, count); });
}

void CheckWord::SelectionEndKey(int32_t unit) {
  AtSelection([&] { engine_.SelectionEndKey(unit); });
}

void CheckWord::SelectionCollapse(int32_t direction) {
  AtSelection([&] { engine_.SelectionCollapse(direction); });
}

void CheckWord::SelectionFontSubscript(int32_t value) {
  AtSelection([&] { engine_.SelectionFontSubscript(value); });
}

}  // namespace word
