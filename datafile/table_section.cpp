#include "datafile/table_section.h"

#include <cstdint>
#include <string>

#include "datafile/row_line.h"
#include "i18n/translation.h"

namespace datafile {
namespace {

bool IsMarkerLine(const std::string& line) {
  return !line.empty() && line[0] == '#';
}

// The pieces of a row line that no column receives, joined as the line has them.
void NoteDroppedPieces(word::FillReport& report, std::string_view rowLine,
                       const TableTarget& target) {
  const size_t columns = static_cast<size_t>(target.columns);
  const auto pieces = SplitRowLine(rowLine, SIZE_MAX);
  if (pieces.size() <= columns) return;
  std::string dropped;
  for (size_t i = columns; i < pieces.size(); ++i) {
    if (i > columns) dropped += ';';
    dropped += pieces[i];
  }
  report.Add(word::FillReport::Kind::kDroppedPieces, "table " + std::to_string(target.table),
             std::move(dropped));
}

}  // namespace

bool FindSection(DataFile& data, std::string_view markerText) {
  for (;;) {
    const std::string& line = data.CurrentLine();
    if (line.empty()) return false;
    if (line.size() >= 1 + markerText.size() && line[0] == '#' &&
        line.compare(1, markerText.size(), markerText) == 0) {
      return true;
    }
    data.ReadDataLine();
    if (data.IsEndOfData()) return false;
  }
}

bool FillTableSection(DataFile& data, word::WordConnection& word, const word::CodePage& codePage,
                      const TableTarget& target, word::FillReport* report) {
  const int t = target.table;
  int row = 0;
  int column = 0;
  // Names the table, and the cell once one is addressed, in a failing request's message.
  const auto guarded = [&](auto&& request) {
    try {
      return request();
    } catch (const std::exception& e) {
      const std::string where =
          row > 0 ? i18n::Tr("table %1, row %2, column %3",
                             {std::to_string(t), std::to_string(row), std::to_string(column)})
                  : i18n::Tr("table %1", {std::to_string(t)});
      throw word::WordError(where + ": " + e.what());
    }
  };

  data.ReadDataLine();
  for (;;) {
    if (data.CurrentLine().empty()) return false;
    if (IsMarkerLine(data.CurrentLine())) return true;

    row = 0;
    int rows = guarded([&] { return word.TableRowsCount(t); });
    row = rows;
    column = 1;
    guarded([&] { word.TableCellSelect(t, rows, 1); });
    const auto values = SplitRowLine(data.CurrentLine(), target.cellValueCount);
    if (report != nullptr) NoteDroppedPieces(*report, data.CurrentLine(), target);

    row = 0;
    rows = guarded([&] { return word.TableRowsCount(t); });
    row = rows;
    for (column = 1; column <= target.columns; ++column) {
      const size_t index = static_cast<size_t>(column - 1);
      const std::string& value = index < values.size() ? values[index] : std::string();
      guarded([&] {
        word.TableCellSelect(t, rows, column);
        word.SelectionTypeText(codePage.ToUtf16(value));
      });
    }
    column = target.columns;

    data.ReadDataLine();
    if (data.CurrentLine().empty()) return false;
    if (!IsMarkerLine(data.CurrentLine())) guarded([&] { word.SelectionInsertRowsBelow(1); });
  }
}

}  // namespace datafile
