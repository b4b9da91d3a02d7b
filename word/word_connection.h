// The Word seam: one operation for each request that the fill programs make of Word.
//
// Every operation starts again from Word's active document or its selection, exactly as the
// programs address Word over automation; an implementation holds no document object for the
// caller between two operations. Texts cross the seam as UTF-16. A request that Word refuses
// raises WordError with Word's own description.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace word {

// The WdUnits and WdCollapseDirection values that the programs pass.
inline constexpr int32_t wdCharacter = 1;
inline constexpr int32_t wdLine = 5;
inline constexpr int32_t wdCollapseStart = 1;

// A failing Word request, carrying Word's error description.
class WordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WordConnection {
 public:
  virtual ~WordConnection() = default;

  // Attach to the running Word, or start a new one. Called only while not connected.
  virtual void Connect() = 0;
  virtual bool IsConnected() const = 0;

  // Documents.Open with FileName and the eleven other arguments omitted.
  virtual void DocumentsOpen(std::u16string_view fileName) = 0;
  // The parameterless document request: ActiveDocument.Activate.
  virtual void ActiveDocumentActivate() = 0;
  // Application.Visible = True.
  virtual void SetVisible(bool visible) = 0;
  // The parameterless application request: Application.Activate.
  virtual void ApplicationActivate() = 0;

  // ActiveDocument.Bookmarks.Exists(name).
  virtual bool BookmarksExists(std::u16string_view name) = 0;
  // ActiveDocument.Bookmarks.Item(name).Range.InsertAfter(text).
  virtual void BookmarkRangeInsertAfter(std::u16string_view name, std::u16string_view text) = 0;
  // ActiveDocument.Bookmarks.Item(name).Select.
  virtual void BookmarkSelect(std::u16string_view name) = 0;

  // ActiveDocument.Tables.Item(table).Rows.Count; tables count from 1.
  virtual int32_t TableRowsCount(int32_t table) = 0;
  // ActiveDocument.Tables.Item(table).Cell(row, column).Select; rows and columns count from 1.
  virtual void TableCellSelect(int32_t table, int32_t row, int32_t column) = 0;

  // Selection.TypeText(text).
  virtual void SelectionTypeText(std::u16string_view text) = 0;
  // Selection.InsertRowsBelow(numRows).
  virtual void SelectionInsertRowsBelow(int32_t numRows) = 0;
  // Selection.InsertRows(numRows).
  virtual void SelectionInsertRows(int32_t numRows) = 0;
  // Selection.MoveRight(unit, count) with Extend omitted.
  virtual void SelectionMoveRight(int32_t unit, int32_t count) = 0;
  // Selection.EndKey(unit) with Extend omitted.
  virtual void SelectionEndKey(int32_t unit) = 0;
  // Selection.Collapse(direction).
  virtual void SelectionCollapse(int32_t direction) = 0;
  // Selection.Font.Subscript = value (1 on, 0 off).
  virtual void SelectionFontSubscript(int32_t value) = 0;
};

}  // namespace word
