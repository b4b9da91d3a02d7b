// The checking backend: every request runs on the embedded engine's own copy of the template,
// with the effects that the fill has, and nothing is written. What a fill would not put in
// place goes into the report: a bookmark, table or cell that the template lacks, and each
// request that the engine refuses, with the message that the fill would stop on, named where
// the fill names it. The check then goes on as if the value had landed, so that one run finds
// every gap.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "backends/docx/docx_word.h"
#include "text/code_page.h"
#include "word/fill_report.h"
#include "word/word_connection.h"

namespace word {

class CheckWord : public WordConnection {
 public:
  CheckWord(const text::CodePage& fileNameCodePage, FillReport& report,
            docx::PackageLimits limits = {});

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
  void SelectionMoveRight(int32_t unit, int32_t count) override;
  void SelectionEndKey(int32_t unit) override;
  void SelectionCollapse(int32_t direction) override;
  void SelectionFontSubscript(int32_t value) override;

  // The template's path as the file system names it; empty before Documents.Open.
  const std::string& TemplatePath() const { return engine_.TemplatePath(); }

 protected:
  void InsertDocumentTextAfterBookmark(std::u16string_view name, std::u16string_view text) override;
  void TypeDocumentText(std::u16string_view text) override;

 private:
  // Where the selection stands after the requests so far. After a refused Cell.Select it
  // stands in another cell of the same row, so that rows are added below it as the fill would
  // add them, but nothing is typed there; after another refusal the requests that act on the
  // selection are passed over until the next Bookmark.Select or Cell.Select.
  enum class Footing { kLanded, kRowOnly, kLost };

  // The bookmark, or the table's row and column (row 0: the table itself), that the fill
  // names when the request that runs now fails.
  void AtBookmark(std::u16string_view name);
  void AtCell(int32_t table, int32_t row, int32_t column);
  // Runs request on the engine; a refusal goes into the report as the fill would name it,
  // once for each bookmark, table or table column. False when it was refused.
  template <typename Request>
  bool Run(Request&& request);
  // A request that acts on the selection: run when the selection has landed.
  template <typename Request>
  void AtSelection(Request&& request);
  // A request that adds rows at the selection: run unless the selection is lost.
  template <typename Request>
  void AddingRows(Request&& request);
  // Notes what the template lacks, in the check's own words, before the engine refuses it.
  void NoteIfNoBookmark(std::u16string_view name);
  bool HasTable(int32_t table);
  void NoteIfShortRow(int32_t table, int32_t row, int32_t column);
  // Selects a cell of the row that the engine does not refuse; false when there is none.
  bool LandInRow(int32_t table, int32_t row);

  DocxWord engine_;
  const text::CodePage& charset_;  // the program's, in which the report names what it misses
  FillReport& report_;
  Footing footing_ = Footing::kLanded;
  std::string bookmark_;  // the place of the request: a bookmark, or else the table's cell
  int32_t table_ = 0, row_ = 0, column_ = 0;
  std::set<std::string> refusedAt_;  // the places whose refusal is noted, rows left out
  std::set<int32_t> missingTables_;
  std::set<std::pair<int32_t, int32_t>> shortColumns_;  // (table, column) noted
};

}  // namespace word
