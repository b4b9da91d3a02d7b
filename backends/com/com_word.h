// The Word connection over COM automation (Windows): Word's object paths (the application,
// its documents, the bookmarks, tables and selection of the template's document), walked with
// the IDispatch calls of dispatch.h. The requests address the document that Documents.Open
// returned and the selection of its own window, whatever document the user makes active
// meanwhile; the objects they go through are held while they stay valid.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "word/word_connection.h"

struct IDispatch;

namespace word {

namespace dispatch {
struct MessageFilter;
}

class ComWord : public WordConnection {
 public:
  // Connect's failure when Word is not installed, or the system does not let it start.
  class WordUnavailable : public WordError {
   public:
    using WordError::WordError;
  };

  ComWord();
  // Releases Word's application object without asking Word to quit.
  ~ComWord() override;
  ComWord(const ComWord&) = delete;
  ComWord& operator=(const ComWord&) = delete;

  // Attaches to the Word registered as running, else starts a new one (local server), and
  // registers the message filter that retries the calls Word rejects while busy.
  void Connect() override;
  bool IsConnected() const override { return application_ != nullptr; }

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

  // The objects held between requests (defined with the requests).
  struct Held;

 protected:
  void InsertDocumentTextAfterBookmark(std::u16string_view name, std::u16string_view text) override;
  void TypeDocumentText(std::u16string_view text) override;

 private:
  IDispatch* RequireApplication() const;

  IDispatch* application_ = nullptr;
  // The member ids looked up so far (dispatch::MemberIds); each is asked of Word once.
  std::map<std::string, long> memberIds_;
  // The document, its collections, tables and window selection, as Word handed them over.
  std::unique_ptr<Held> held_;
  std::unique_ptr<dispatch::MessageFilter> filter_;
};

}  // namespace word
