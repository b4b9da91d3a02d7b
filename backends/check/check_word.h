// The checking backend: opens the template with the embedded engine and answers every request
// from its read-only view, as a fill would find the document, but writes nothing. What a fill
// would not put in place (a bookmark, table or cell that the template lacks) goes into the
// report, and the fill goes on as if it had landed, so that one run finds every gap.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backends/docx/docx_word.h"
#include "text/code_page.h"
#include "word/fill_report.h"
#include "word/word_connection.h"

namespace word {

class CheckWord : public WordConnection {
 public:
  CheckWord(const text::CodePage& fileNameCodePage, FillReport& report);

  void Connect() override { engine_.Connect(); }
  bool IsConnected() const override { return engine_.IsConnected(); }
  void DocumentsOpen(std::u16string_view fileName) override { engine_.DocumentsOpen(fileName); }
  void ActiveDocumentActivate() override { engine_.ActiveDocumentActivate(); }
  void SetVisible(bool) override {}
  void ApplicationActivate() override {}
  bool BookmarksExists(std::u16string_view name) override;
  void BookmarkSelect(std::u16string_view name) override;
  int32_t TableRowsCount(int32_t table) override;
  void TableCellSelect(int32_t table, int32_t row, int32_t column) override;
  void SelectionInsertRowsBelow(int32_t numRows) override;
  void SelectionInsertRows(int32_t numRows) override;
  // The moves within the selection change nothing that the check can see.
  void SelectionMoveRight(int32_t, int32_t) override {}
  void SelectionEndKey(int32_t) override {}
  void SelectionCollapse(int32_t) override {}
  void SelectionFontSubscript(int32_t) override {}

  // The template's path as the file system names it; empty before Documents.Open.
  const std::string& TemplatePath() const { return engine_.TemplatePath(); }

 protected:
  void InsertAfterBookmarkRange(std::u16string_view name, std::u16string_view text) override;
  void TypeTextAtSelection(std::u16string_view text) override;

 private:
  // The cells of each row of the table as the fill has made it so far; nullptr for a table
  // that the template lacks (noted once).
  std::vector<size_t>* Rows(int32_t table);

  DocxWord engine_;
  const text::CodePage& charset_;  // the program's, in which the report names what it misses
  FillReport& report_;
  std::map<int32_t, std::vector<size_t>> tables_;  // table -> cells of each row
  std::set<int32_t> missingTables_;
  std::set<std::pair<int32_t, int32_t>> shortColumns_;  // (table, column) noted
  int32_t selectedTable_ = 0;  // the table whose cell is selected, 0 for none
  size_t selectedRow_ = 0;     // its row, from 1
};

}  // namespace word
