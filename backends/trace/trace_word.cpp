/*
 * Turns each Word request into one VBA-like line handed to the sink through Record, which a
 * subclass may override to fail a request. Quote renders texts as quoted runs and character
 * constants joined with " & ". A small model answers the queries: by default every bookmark
 * exists, and each table has one row until rows are inserted while one of its cells is selected.
 */
#include "backends/trace/trace_word.h"

#include "text/code_page.h"
#include "text/control_characters.h"
#include "text/utf16.h"

namespace word {

using text::Utf16ToUtf8;

namespace {

std::string Number(int32_t value) {
  return std::to_string(value);
}

// Only these two units are named; any other unit shows as its number.
std::string UnitName(int32_t unit) {
  if (unit == wdCharacter) return "wdCharacter";
  if (unit == wdLine) return "wdLine";
  return Number(unit);
}

std::string Bookmark(std::u16string_view name) {
  return "Bookmarks(" + TraceWord::Quote(name) + ")";
}

}  // namespace

TraceWord::TraceWord(Sink sink) : sink_(std::move(sink)) {}

// Plain characters gather into double-quoted runs, and every piece is joined with " & ": a, tab, b
// becomes "a" & vbTab & "b".
std::string TraceWord::Quote(std::u16string_view text) {
  std::string out;
  std::u16string plain;
  // Closes the pending run, adding the separator only when something already precedes it.
  auto flush = [&] {
    if (plain.empty()) return;
    if (!out.empty()) out += " & ";
    out += '"' + Utf16ToUtf8(plain) + '"';
    plain.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A valid pair stays whole in the plain run so that it converts to one UTF-8 character.
    if (text::StartsSurrogatePair(text, i)) {
      plain += c;
      plain += text[++i];
      continue;
    }
    // What UTF-8 cannot show (a lone surrogate, as a file name's undecodable byte is carried),
    // and what would act on a terminal or show as nothing there (DEL, a C1 control, a bidi
    // mark), reads as VBA's ChrW.
    if (text::IsSurrogate(c) || c == 0xFFFE || c == 0xFFFF ||
        (c >= 0x20 && text::IsInvisibleInMessage(c))) {
      flush();
      if (!out.empty()) out += " & ";
      out += "ChrW(" + Number(c) + ")";
      continue;
    }
    if (c >= 0x20) {
      // A quote inside the text is doubled, as VBA reads it.
      if (c == u'"') plain += u'"';
      plain += c;
      continue;
    }
    flush();
    if (!out.empty()) out += " & ";
    out += c == u'\r'   ? "vbCr"
           : c == u'\n' ? "vbLf"
           : c == u'\t' ? "vbTab"
                        : "Chr(" + Number(c) + ")";
  }
  flush();
  // An empty text yields no run at all, so it is written as an empty quoted string.
  if (text.empty()) out = "\"\"";
  return out;
}

void TraceWord::Record(const std::string& line) {
  sink_(line);
}

bool TraceWord::HasBookmark(std::u16string_view) {
  return true;
}

void TraceWord::Connect() {
  Record("Connect");
  connected_ = true;
}

void TraceWord::DocumentsOpen(std::u16string_view fileName) {
  Record("Documents.Open " + Quote(fileName));
}

void TraceWord::ActiveDocumentActivate() {
  Record("ActiveDocument.Activate");
}

void TraceWord::SetVisible(bool visible) {
  Record(std::string("Visible = ") + (visible ? "True" : "False"));
}

void TraceWord::ApplicationActivate() {
  Record("Activate");
}

bool TraceWord::BookmarksExists(std::u16string_view name) {
  Record("Bookmarks.Exists(" + Quote(name) + ")");
  return HasBookmark(name);
}

void TraceWord::InsertDocumentTextAfterBookmark(std::u16string_view name,
                                                std::u16string_view text) {
  Record(Bookmark(name) + ".Range.InsertAfter " + Quote(text));
}

void TraceWord::BookmarkSelect(std::u16string_view name) {
  Record(Bookmark(name) + ".Select");
  // Selecting a bookmark leaves any table cell, so later row inserts count against no table.
  selectedTable_ = 0;
}

int32_t TraceWord::TableRowsCount(int32_t table) {
  Record("Tables(" + Number(table) + ").Rows.Count");
  // A table not seen before answers one row; selecting a cell of table 2 and then inserting 3 rows
  // makes this return 4.
  return rowCounts_.try_emplace(table, 1).first->second;
}

void TraceWord::TableCellSelect(int32_t table, int32_t row, int32_t column) {
  Record("Tables(" + Number(table) + ").Cell(" + Number(row) + ", " + Number(column) + ").Select");
  rowCounts_.try_emplace(table, 1);
  selectedTable_ = table;
}

void TraceWord::TypeDocumentText(std::u16string_view text) {
  Record("Selection.TypeText " + Quote(text));
}

void TraceWord::SelectionInsertRowsBelow(int32_t numRows) {
  Record("Selection.InsertRowsBelow " + Number(numRows));
  if (selectedTable_ != 0) rowCounts_[selectedTable_] += numRows;
}

void TraceWord::SelectionInsertRows(int32_t numRows) {
  Record("Selection.InsertRows " + Number(numRows));
  if (selectedTable_ != 0) rowCounts_[selectedTable_] += numRows;
}

void TraceWord::SelectionMoveRight(int32_t unit, int32_t count) {
  Record("Selection.MoveRight " + UnitName(unit) + ", " + Number(count));
}

void TraceWord::SelectionEndKey(int32_t unit) {
  Record("Selection.EndKey " + UnitName(unit));
}

void TraceWord::SelectionCollapse(int32_t direction) {
  Record("Selection.Collapse " +
         (direction == wdCollapseStart ? "wdCollapseStart" : Number(direction)));
}

void TraceWord::SelectionFontSubscript(int32_t value) {
  Record("Selection.Font.Subscript = " + Number(value));
}

}  // namespace word
