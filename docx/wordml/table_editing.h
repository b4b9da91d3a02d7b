// Table changes: a new row like an existing one, and typing over a whole cell.
#pragma once

#include <optional>
#include <string_view>

#include "docx/wordml/document.h"
#include "docx/wordml/text_editing.h"

namespace docx {

// The table at index (from 1); RequestError (kNoSuchMember) when the document lacks it.
const Table& RequireTable(const Document& document, size_t table);
// A cell of a top-level table, by its indexes from 0; tc is empty in a compact row.
struct CellRef {
  size_t table;
  size_t row;
  size_t column;
  pugi::xml_node tc;
};

// The cell at row and column (from 1) of the table at index (from 1); RequestError
// (kNoSuchMember) naming what is missing when the document lacks it.
CellRef RequireCell(const Document& document, size_t table, size_t row, size_t column);

// A new row above or below tr, with the row's and each cell's properties, each cell's
// paragraph properties and the look of its first run, and no text. Returns the new w:tr.
pugi::xml_node InsertRowLike(Document& document, pugi::xml_node tr, bool below);

// Typing over a selected cell: its whole content goes and the text takes its place, keeping
// the cell's paragraph properties and the look of its first character (its first text, else its
// first paragraph mark). Returns the point after it.
Point TypeOverCell(Document& document, pugi::xml_node tc, std::string_view text,
                   std::optional<bool> subscript);

}  // namespace docx
