// The table filler: the row lines of a table section typed into the table's cells.
#pragma once

#include <cstddef>

#include "datafile/data_file.h"
#include "text/code_page.h"
#include "word/fill_report.h"
#include "word/word_connection.h"

namespace layouts {

// The table the row lines of a section go into, and how they are split.
struct TableTarget {
  int table;              // index in the active document's Tables, from 1
  int columns;            // cell values 1..columns are typed, into columns 1..columns
  size_t cellValueCount;  // the cell values the layout holds; further pieces are dropped
};

// Copies the row lines after the section marker into the target table, adding a row below the
// last one for each further row line. True when a line beginning with '#' ended the section
// (it stays the current line); false at the end of data or at an empty line. A failing request
// raises FillFailure naming the table, row and column, with its cause nested. A row line with
// more pieces than the columns typed is noted in the report, when there is one.
bool FillTableSection(datafile::DataFile& data, word::WordConnection& word,
                      const text::CodePage& codePage, const TableTarget& target,
                      word::FillReport* report = nullptr);

// Notes in the report the pieces of a row line after its first columns, which no column
// receives, joined as the line has them; where names the table. Nothing when there are none.
void NoteDroppedPieces(word::FillReport& report, std::string_view rowLine, size_t columns,
                       std::string where);

}  // namespace layouts
