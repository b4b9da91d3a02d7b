// The embedded engine behind the Word seam: each request is answered from the .docx model with
// the effect that Word has for it, and the filled document is saved to a new file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "docx/opened_template.h"
#include "docx/wordml/text_editing.h"
#include "text/code_page.h"
#include "word/word_connection.h"

namespace docx {
class Document;
class Selection;
}  // namespace docx

namespace word {

class DocxWord : public WordConnection {
 public:
  // What Save raises when the output exists and force is not set, and what Documents.Open
  // carries nested when the template is a legacy one that the engine does not read on Windows.
  using OutputExists = docx::ExistingOutputError;
  using LegacyTemplateOnWindows = docx::LegacyOnWindowsError;
  // What Documents.Open carries nested when the engine cannot read the template: its message
  // names the template and says why, whole.
  using TemplateUnread = docx::PackageError;
  // What SavePdf raises when LibreOffice is not installed or cannot make the copy.
  using NoPdfMaker = docx::OfficeError;

  // fileNameCodePage turns the UTF-16 path of Documents.Open back into the file system's bytes.
  explicit DocxWord(const text::CodePage& fileNameCodePage, docx::PackageLimits limits = {});
  ~DocxWord() override;

  void Connect() override { connected_ = true; }
  bool IsConnected() const override { return connected_; }
  void DocumentsOpen(std::u16string_view fileName) override;
  // Activating the document or the application, and showing Word, have no visible effect on
  // the document.
  void ActiveDocumentActivate() override;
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

  bool HasDocument() const { return document_ != nullptr; }
  // For a reader that writes nothing, in constant time: whether the open document has the
  // table (from 1), and the cells of its row (from 1), nullopt for a table or row that it
  // lacks. Raise WordError before Documents.Open.
  bool HasTable(int32_t table) const;
  std::optional<size_t> RowCells(int32_t table, int32_t row) const;
  // The template's path as the file system names it; empty before Documents.Open.
  const std::string& TemplatePath() const;
  // Writes the filled document to path, whole or not at all (a temporary file in the same
  // folder, renamed over). An existing file is replaced only when force is set; the caller
  // keeps path off the files that the run reads. The package is written as the kind of document
  // that the name of path asks for (.docm, .dotx, .dotm; else .docx): its main part declared so,
  // and a VBA project left out of a kind that holds none. Raises docx::PackageError.
  struct Saved {
    bool macrosDropped = false;  // the template's VBA project was left out
  };
  Saved Save(const std::string& path, bool force) const;
  // Writes a PDF/A copy of the saved document at documentPath to pdfPath by the same rules,
  // made by LibreOffice within the limits' conversion time. Raises docx::PackageError
  // (NoPdfMaker when LibreOffice is missing or fails).
  void SavePdf(const std::string& documentPath, const std::string& pdfPath, bool force) const;
  // The main document part as it now reads.
  std::string DocumentXml() const;
  // Off: rows added at a table's end become XML at once instead of being held compactly
  // (slower, the same document; for comparing the two ways). Takes effect on the open document.
  void SetCompactRows(bool enabled);

 protected:
  void InsertDocumentTextAfterBookmark(std::u16string_view name, std::u16string_view text) override;
  void TypeDocumentText(std::u16string_view text) override;

 private:
  template <typename Request>
  auto Answer(Request&& request);

  const text::CodePage& fileNameCodePage_;
  docx::PackageLimits limits_;
  bool connected_ = false;
  std::unique_ptr<docx::OpenedTemplate> opened_;
  docx::Document* document_ = nullptr;  // opened_'s
  std::unique_ptr<docx::Selection> selection_;
  // The bookmark that Bookmark.Select selected and the subscript set on it, until the
  // selection moves: typing over it types over its text box's fallback copy as well, and what
  // is typed next goes on after the text in the copy (point).
  struct {
    std::optional<std::string> bookmark;
    std::optional<bool> subscript;
    std::optional<docx::Point> point;
  } typedOverCopy_;
};

}  // namespace word
