#include "docx/wordml/table_editing.h"

#include <string>
#include <vector>

#include "docx/wordml/request_error.h"
#include "docx/wordml/wordml.h"
#include "i18n/translation.h"

namespace docx {
namespace {

using i18n::Tr;

std::string Number(size_t n) {
  return std::to_string(n);
}

}  // namespace

const Table& RequireTable(const Document& document, size_t table) {
  const size_t count = document.TableCount();
  if (table < 1 || table > count) {
    // The reasons say what the document has; the caller names the table, row and cell asked for.
    throw RequestError(Refusal::kNoSuchMember,
                       count == 1 ? Tr("the document has 1 table")
                                  : Tr("the document has %1 tables", {Number(count)}));
  }
  return document.TableAt(table - 1);
}

CellRef RequireCell(const Document& document, size_t table, size_t row, size_t column) {
  const Table& t = RequireTable(document, table);
  if (row < 1 || row > t.rows.size()) {
    const size_t count = t.rows.size();
    throw RequestError(Refusal::kNoSuchMember, count == 1
                                                   ? Tr("the table has 1 row")
                                                   : Tr("the table has %1 rows", {Number(count)}));
  }
  const Row& r = t.rows[row - 1];
  if (column < 1 || column > r.CellCount()) {
    const size_t count = r.CellCount();
    throw RequestError(Refusal::kNoSuchMember, count == 1
                                                   ? Tr("the row has 1 cell")
                                                   : Tr("the row has %1 cells", {Number(count)}));
  }
  if (r.IsCompact()) return {table - 1, row - 1, column - 1, {}};
  const pugi::xml_node tc = r.cells[column - 1];
  // A vertically merged cell is one cell, addressed in its first row; Word refuses the parts
  // below, which hold no text of their own.
  if (wml::ContinuesVerticalMerge(tc)) {
    throw RequestError(Refusal::kNoSuchMember,
                       Tr("the cell is part of the vertically merged cell above it"));
  }
  return {table - 1, row - 1, column - 1, tc};
}

pugi::xml_node InsertRowLike(Document& document, pugi::xml_node tr, bool below) {
  const pugi::xml_node slot = wml::RowSlot(tr, below);
  pugi::xml_node row = below ? slot.parent().insert_child_after("w:tr", slot)
                             : slot.parent().insert_child_before("w:tr", slot);
  wml::BuildRowLike(row, tr);
  document.IndexInsertedRow(row, tr, below);
  // The new row's cells are plain, so a vertical merge that went on below them is broken there:
  // its part below starts a merged cell of its own, which the next row's cells then continue.
  if (pugi::xml_node next = wml::NextRow(row)) {
    for (pugi::xml_node tc = wml::FirstCell(next); tc; tc = wml::NextCell(tc)) {
      if (!wml::ContinuesVerticalMerge(tc)) continue;
      pugi::xml_node vMerge = tc.child("w:tcPr").child("w:vMerge");
      pugi::xml_attribute val = vMerge.attribute("w:val");
      (val ? val : vMerge.append_attribute("w:val")).set_value("restart");
    }
  }
  return row;
}

Point TypeOverCell(Document& document, pugi::xml_node tc, std::string_view text,
                   std::optional<bool> subscript) {
  RequireWritable(text);
  pugi::xml_node paragraph = tc.child("w:p");
  if (!paragraph) paragraph = tc.append_child("w:p");
  // The text looks like the first character of the cell: the first paragraph's first text, or
  // its mark when it has none. A run without text is no character: Word keeps no such run, so
  // its properties (an empty run Word or another program left) do not count.
  const pugi::xml_node first = wml::FirstRun(paragraph, true);
  pugi::xml_node lookRPr = first ? first.child("w:rPr") : wml::ParagraphMarkProperties(paragraph);
  // Typed into content controls around the cell that show their placeholder, the text looks
  // like the innermost control's text, not like its placeholder.
  if (!text.empty()) {
    if (const Placeholders ended = EndPlaceholders(tc); ended.outermost) {
      lookRPr = ended.rPr ? ended.rPr : wml::ParagraphMarkProperties(paragraph);
    }
  }
  // A run of the cell's look, kept while the old content goes.
  pugi::xml_node look = paragraph.append_child("w:r");
  wml::CopyRunProperties(look, lookRPr);

  // The old content in document order; the bookmark marks of the first paragraph stay where
  // they stand.
  std::vector<pugi::xml_node> old;
  for (pugi::xml_node child : tc.children()) {
    if (child != paragraph) {
      if (!wml::Is(child, "w:tcPr")) old.push_back(child);
      continue;
    }
    for (pugi::xml_node inner : paragraph.children()) {
      if (inner != look && !wml::Is(inner, "w:pPr") && !wml::IsBookmarkMark(inner))
        old.push_back(inner);
    }
  }
  RemoveTypedOver(document, old, look);

  return TypeInPlaceOf(document, look, text, subscript);
}

}  // namespace docx
