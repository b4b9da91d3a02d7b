// The Word connection over COM automation (Windows): late-bound IDispatch calls on Word's
// application object, each request starting again from ActiveDocument or Selection.
#pragma once

#include <map>
#include <string>

#include "word/word_connection.h"

struct IDispatch;

namespace word {

class ComWord : public WordConnection {
 public:
  ComWord() = default;
  // Releases Word's application object without asking Word to quit.
  ~ComWord() override;
  ComWord(const ComWord&) = delete;
  ComWord& operator=(const ComWord&) = delete;

  // Attaches to the Word registered as running, else starts a new one (local server).
  void Connect() override;
  bool IsConnected() const override { return application_ != nullptr; }

  void DocumentsOpen(std::u16string_view fileName) override;
  void ActiveDocumentActivate() override;
  void SetVisible(bool visible) override;
  void ApplicationActivate() override;
  bool BookmarksExists(std::u16string_view name) override;
  void BookmarkRangeInsertAfter(std::u16string_view name, std::u16string_view text) override;
  void BookmarkSelect(std::u16string_view name) override;
  int32_t TableRowsCount(int32_t table) override;
  void TableCellSelect(int32_t table, int32_t row, int32_t column) override;
  void SelectionTypeText(std::u16string_view text) override;
  void SelectionInsertRowsBelow(int32_t numRows) override;
  void SelectionInsertRows(int32_t numRows) override;
  void SelectionMoveRight(int32_t unit, int32_t count) override;
  void SelectionEndKey(int32_t unit) override;
  void SelectionCollapse(int32_t direction) override;
  void SelectionFontSubscript(int32_t value) override;

  // The member ids looked up so far, by "Type.Member"; each is asked of Word once.
  using MemberIds = std::map<std::string, long>;

 private:
  IDispatch* RequireApplication() const;

  IDispatch* application_ = nullptr;
  MemberIds memberIds_;
};

}  // namespace word
