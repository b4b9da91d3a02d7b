// The LibreOffice Writer backend: each request of the Word seam made over UNO in the user's
// running office (or one it starts), with the effect that Word's request has. The filled
// document stays open in Writer, modified and unsaved, for the user to check and save. Made of
// the session with the office (writer_session.h), the text and row operations (writer_text.h)
// and the batched table work (table_work.h, its bookkeeping in table_batch.h).
#pragma once

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "word/word_connection.h"

namespace word {

class WriterWord : public WordConnection {
 public:
  // Connect's failure when no office answers on the pipe and there is no display: an office
  // started here could show the filled document to no one.
  class NoDisplay : public WordError {
   public:
    using WordError::WordError;
  };

  // pipe: the office's UNO pipe name. progress: where the rows written are shown while a long
  // fill runs (a terminal), or null.
  WriterWord(std::string pipe, std::ostream* progress);
  // Lets the office show the document again, and lets go of the office without ending it.
  ~WriterWord() override;
  WriterWord(const WriterWord&) = delete;
  WriterWord& operator=(const WriterWord&) = delete;

  // Sends Writer what the backend still holds of the fill and lets the office show the document
  // again; raises WordError when that fails. The destructor does the same, silently.
  void Finish();

  // The pipe that the programs use when the command line names none.
  static std::string DefaultPipe();

  void Connect() override;
  bool IsConnected() const override;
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

 protected:
  void InsertDocumentTextAfterBookmark(std::u16string_view name, std::u16string_view text) override;
  void TypeDocumentText(std::u16string_view text) override;

 private:
  struct Office;
  Office& Live();
  std::string pipe_;
  std::ostream* progress_;
  std::unique_ptr<Office> office_;
};

}  // namespace word
