// The trace backend: answers every request like a document that has every bookmark and table
// asked for, and prints each request as one readable line in UTF-8. A user checks a data file
// with it without Word; the tests' recording double builds on it.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "word/word_connection.h"

namespace word {

class TraceWord : public WordConnection {
 public:
  using Sink = std::function<void(const std::string& line)>;
  explicit TraceWord(Sink sink);

  void Connect() override;
  bool IsConnected() const override { return connected_; }
  void DocumentsOpen(std::u16string_view fileName) override;
  void ActiveDocumentActivate() override;
  void SetVisible(bool visible) override;
  void ApplicationActivate() override;
  bool BookmarksExists(std::u16string_view name) override;
  void BookmarkSelect(std::u16string_view name) override;
  int32_t TableRowsCount(int32_t table) override;
  void TableCellSelect(int32_t table, int32_t row, int32_t column) override;
  void SelectionInsertRowsBelow(int32_t numRows) override;
  void SelectionInsertRows(int32_t numRows) override;
  void SelectionMoveRight(int32_t unit, int32_t count) override;
  void SelectionEndKey(int32_t unit) override;
  void SelectionCollapse(int32_t direction) override;
  void SelectionFontSubscript(int32_t value) override;

  // A text as the trace shows it: in double quotes, a quote doubled, control characters as
  // VBA constants (vbCr, vbLf, vbTab) or Chr(n), a lone surrogate, U+FFFE, U+FFFF and what
  // would act or show as nothing on a terminal (text::IsInvisibleInMessage) as ChrW(n).
  static std::string Quote(std::u16string_view text);

 protected:
  // Each request passes here first; a double may raise from it to fail that request.
  virtual void Record(const std::string& line);
  // The trace's answer to Bookmarks.Exists.
  virtual bool HasBookmark(std::u16string_view name);

 protected:
  void InsertDocumentTextAfterBookmark(std::u16string_view name, std::u16string_view text) override;
  void TypeDocumentText(std::u16string_view text) override;

 private:
  Sink sink_;
  bool connected_ = false;
  std::map<int32_t, int32_t> rowCounts_;  // table index -> rows, every table starts with one
  int32_t selectedTable_ = 0;             // the table whose cell is selected, 0 for none
};

}  // namespace word
