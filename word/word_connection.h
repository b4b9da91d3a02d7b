// The Word seam: one operation for each request that the fill programs make of Word.
//
// Every request addresses the document that DocumentsOpen opened the template as, whichever
// backend answers: the backends that drive an office keep that document from Documents.Open
// on (another document made active meanwhile does not take its place), and the others hold
// only that one. Selection requests act on that document's selection. Texts cross the seam as
// UTF-16; the two requests that write a text first apply the rule of what a document can hold
// (word/document_text.h), here, for every backend. A request that Word refuses raises
// WordError with Word's own description.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "word/document_text.h"

namespace word {

// The WdUnits and WdCollapseDirection values that the programs pass or Word knows.
inline constexpr int32_t wdCharacter = 1;
inline constexpr int32_t wdLine = 5;
inline constexpr int32_t wdStory = 6;
inline constexpr int32_t wdCollapseEnd = 0;
inline constexpr int32_t wdCollapseStart = 1;

// Word's own descriptions of the refusals that the programs can meet, for the backends that
// answer in Word's place.
namespace messages {
inline constexpr const char* kNoSuchMember =
    "The requested member of the collection does not exist.";
inline constexpr const char* kNotInTable =
    "This method or property is not available because some or all of the object does not refer "
    "to a table.";
inline constexpr const char* kNoDocument =
    "This command is not available because no document is open.";
// An argument that is not one of the values the request takes (a unit, a direction).
inline constexpr const char* kBadParameter = "Bad parameter";
// A count below what the request takes (rows to insert).
inline constexpr const char* kValueOutOfRange = "Value out of range";
}  // namespace messages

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
  void BookmarkRangeInsertAfter(std::u16string_view name, std::u16string_view text) {
    RequireDocumentText(text);
    InsertDocumentTextAfterBookmark(name, text);
  }
  // ActiveDocument.Bookmarks.Item(name).Select.
  virtual void BookmarkSelect(std::u16string_view name) = 0;

  // ActiveDocument.Tables.Item(table).Rows.Count; tables count from 1.
  virtual int32_t TableRowsCount(int32_t table) = 0;
  // ActiveDocument.Tables.Item(table).Cell(row, column).Select; rows and columns count from 1.
  virtual void TableCellSelect(int32_t table, int32_t row, int32_t column) = 0;

  // Selection.TypeText(text).
  void SelectionTypeText(std::u16string_view text) {
    RequireDocumentText(text);
    TypeDocumentText(text);
  }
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

 protected:
  // The two text requests as each backend answers them, named for the step they are: the
  // public request above has checked that the text is one a document can hold.
  // Bookmarks.Item(name).Range.InsertAfter(text):
  virtual void InsertDocumentTextAfterBookmark(std::u16string_view name,
                                               std::u16string_view text) = 0;
  // Selection.TypeText(text):
  virtual void TypeDocumentText(std::u16string_view text) = 0;
};

}  // namespace word
