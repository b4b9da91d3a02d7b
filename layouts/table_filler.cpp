/*
 * Types each row line of a table section into one Word table, one table row per line.
 * FillTableSection reads the first data line, then for each line finds the table's last row, types
 * the line's values into its cells column by column, reads the next line and adds a row below only
 * when another row line follows. The row and column variables are shared with the guarded lambda,
 * so a failing request's message names the cell being worked on. NoteDroppedPieces reports the
 * pieces of a line that no column receives.
 */
#include "layouts/table_filler.h"

#include <cstdint>
#include <string>

#include "datafile/row_line.h"
#include "datafile/section_search.h"
#include "i18n/translation.h"
#include "layouts/data_text.h"
#include "layouts/fill_failure.h"
#include "word/request_place.h"

namespace layouts {

void NoteDroppedPieces(word::FillReport& report, std::string_view rowLine, size_t columns,
                       std::string where) {
  // Split with no limit so that every piece is seen: with 3 columns, "a;b;c;d;e" notes "d;e" as
  // dropped.
  const auto pieces = datafile::SplitRowLine(rowLine, SIZE_MAX);
  if (pieces.size() <= columns) return;
  std::string dropped;
  for (size_t i = columns; i < pieces.size(); ++i) {
    if (i > columns) dropped += ';';
    dropped += pieces[i];
  }
  report.Add(word::FillReport::Kind::kDroppedPieces, std::move(where), std::move(dropped));
}

bool FillTableSection(datafile::DataFile& data, word::WordConnection& word,
                      const text::CodePage& codePage, const TableTarget& target,
                      word::FillReport* report) {
  const int t = target.table;
  int row = 0;
  int column = 0;
  // Names the table, and the cell once one is addressed, in a failing request's message.
  const auto guarded = [&](auto&& request) { return AtTableCell(t, row, column, request); };

  data.ReadDataLine();
  for (;;) {
    // An empty line ends the section with false, even right after the marker.
    if (data.CurrentLine().empty()) return false;
    if (datafile::IsMarkerLine(data.CurrentLine())) return true;

    // Row 0 while counting, so a failing count is named by the table alone.
    row = 0;
    int rows = guarded([&] { return word.TableRowsCount(t); });
    row = rows;
    column = 1;
    guarded([&] { word.TableCellSelect(t, rows, 1); });
    // Split up to cellValueCount pieces, which may be more or fewer than the columns typed.
    const auto values = datafile::SplitRowLine(data.CurrentLine(), target.cellValueCount);
    if (report != nullptr) {
      NoteDroppedPieces(*report, data.CurrentLine(), static_cast<size_t>(target.columns),
                        word::TablePlace(t));
    }

    row = 0;
    rows = guarded([&] { return word.TableRowsCount(t); });
    row = rows;
    for (column = 1; column <= target.columns; ++column) {
      const size_t index = static_cast<size_t>(column - 1);
      // A line with fewer values than columns gets empty text in the rest, so each column is still
      // addressed.
      const std::string& value = index < values.size() ? values[index] : std::string();
      guarded([&] {
        word.TableCellSelect(t, rows, column);
        word.SelectionTypeText(DocumentText(codePage, value));
      });
    }
    // The loop leaves column one past the last; it is set back so that a failing row insert names
    // the last cell typed.
    column = target.columns;

    data.ReadDataLine();
    if (data.CurrentLine().empty()) return false;
    // The row is added only once the next line is known to be a row line, so the table never ends
    // with an empty row.
    if (!datafile::IsMarkerLine(data.CurrentLine()))
      guarded([&] { word.SelectionInsertRowsBelow(1); });
  }
}

}  // namespace layouts
