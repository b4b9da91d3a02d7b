// The Word connection over COM automation (Windows): late-bound IDispatch calls on Word's
// application object. The requests address the document that Documents.Open returned and the
// selection of its own window, whatever document the user makes active meanwhile; the objects
// they go through are held while they stay valid.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "word/word_connection.h"

struct IDispatch;

namespace word {

// While Word is busy (a dialog open) it rejects calls: how long to wait before the next try,
// given the time since the call was first made, or -1 when it has been refused long enough.
long BusyRetryDelay(unsigned long elapsedMs);

class ComWord : public WordConnection {
 public:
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

  // The member ids looked up so far, by "Type.Member"; each is asked of Word once.
  using MemberIds = std::map<std::string, long>;
  // The objects held between requests, and the message filter (defined with the requests).
  struct Held;
  struct MessageFilter;

 protected:
  void InsertAfterBookmarkRange(std::u16string_view name, std::u16string_view text) override;
  void TypeTextAtSelection(std::u16string_view text) override;

 private:
  IDispatch* RequireApplication() const;

  IDispatch* application_ = nullptr;
  MemberIds memberIds_;
  // The document, its collections, tables and window selection, as Word handed them over.
  std::unique_ptr<Held> held_;
  std::unique_ptr<MessageFilter> filter_;
};

}  // namespace word
