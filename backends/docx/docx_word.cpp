#include "backends/docx/docx_word.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "docx/bookmark_text.h"
#include "docx/content_types.h"
#include "docx/document.h"
#include "docx/docx_error.h"
#include "docx/pdf_copy.h"
#include "docx/selection.h"
#include "docx/table_editing.h"
#include "i18n/translation.h"
#include "system/same_file.h"
#include "text/file_name.h"
#include "text/utf16.h"
#include "word/word_connection.h"

namespace word {

using sys::SameFile;
using text::CodePage;
using text::FileNameFromUtf16;
using text::Utf16ToUtf8;

namespace {

// Word's own descriptions of the refusals the programs can meet.
using messages::kBadParameter;
using messages::kNoDocument;
using messages::kNoSuchMember;
using messages::kNotInTable;
using messages::kValueOutOfRange;

// Word's text, then the engine's own reason where Word would say no more.
WordError Refused(const docx::RequestError& e) {
  const std::string reason = e.what();
  switch (e.refusal()) {
    case docx::Refusal::kNoSuchMember:
      return WordError(std::string(kNoSuchMember) + " (" + reason + ")");
    case docx::Refusal::kNotInTable:
      return WordError(kNotInTable);
    case docx::Refusal::kCannotDo:
      break;
  }
  return WordError(reason);
}

// The header, footer, footnote and endnote parts of the main part, each once: Word's Bookmarks
// hold the bookmarks of every story.
std::vector<std::string> StoryParts(const docx::Package& package) {
  std::vector<std::string> parts;
  for (const docx::Relationship& r : package.MainPartRelationships()) {
    const std::string_view type = r.type;
    const bool story =
        type.ends_with("/relationships/header") || type.ends_with("/relationships/footer") ||
        type.ends_with("/relationships/footnotes") || type.ends_with("/relationships/endnotes");
    // A relationship to a part that the package lacks leaves that header out, as readers do.
    if (!story || r.external || !package.HasPart(r.target)) continue;
    if (std::find(parts.begin(), parts.end(), r.target) == parts.end()) parts.push_back(r.target);
  }
  return parts;
}

// The position of the first UTF-16 surrogate without its partner, or npos.
size_t LoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!text::IsSurrogate(text[i])) continue;
    if (text::StartsSurrogatePair(text, i)) {
      ++i;
      continue;
    }
    return i;
  }
  return std::u16string_view::npos;
}

// A bookmark name, in UTF-8. A template's names are valid UTF-8, so a name with a lone
// surrogate names none of them: it stands as U+FFFD, which keeps it from matching.
std::string NameOf(std::u16string_view name) {
  std::u16string valid(name);
  for (size_t at = LoneSurrogate(valid); at != std::u16string::npos; at = LoneSurrogate(valid)) {
    valid[at] = u'\uFFFD';
  }
  return Utf16ToUtf8(valid);
}

size_t Index(int32_t value) {
  // Zero and negative indexes name no member; they reach the index check as 0.
  return value < 1 ? 0 : static_cast<size_t>(value);
}

}  // namespace

DocxWord::DocxWord(const CodePage& fileNameCodePage, docx::PackageLimits limits)
    : fileNameCodePage_(fileNameCodePage), limits_(limits) {}

DocxWord::~DocxWord() = default;

template <typename Request>
auto DocxWord::Answer(Request&& request) {
  if (!selection_) throw WordError(kNoDocument);
  try {
    return request();
  } catch (const docx::RequestError& e) {
    throw Refused(e);
  }
}

void DocxWord::DocumentsOpen(std::u16string_view fileName) {
  const std::string path = FileNameFromUtf16(fileNameCodePage_, fileName);
  try {
    auto package = std::make_unique<docx::Package>(docx::Package::Open(path, limits_));
    auto document = std::make_unique<docx::Document>(package->TakeDocumentXml(), path,
                                                     package->ModelBudgetLeft());
    for (const std::string& part : StoryParts(*package)) {
      document->AddStoryPart(part, package->ReadPart(part));
    }
    // What the save will read of the template is judged now, while it can still be refused.
    docx::RequireChangeableKind(*package, document->BudgetLeft());
    selection_ = std::make_unique<docx::Selection>(*document);
    document_ = std::move(document);
    package_ = std::move(package);
  } catch (const docx::PackageError& e) {
    // Word's refusal, with the engine's own failure kept for the front to tell apart.
    std::throw_with_nested(WordError(e.what()));
  }
}

bool DocxWord::HasTable(int32_t table) const {
  if (document_ == nullptr) throw WordError(kNoDocument);
  return table >= 1 && static_cast<size_t>(table) <= document_->TableCount();
}

std::optional<size_t> DocxWord::RowCells(int32_t table, int32_t row) const {
  if (!HasTable(table)) return std::nullopt;
  const std::vector<docx::Row>& rows = document_->TableAt(static_cast<size_t>(table) - 1).rows;
  if (row < 1 || static_cast<size_t>(row) > rows.size()) return std::nullopt;
  return rows[static_cast<size_t>(row) - 1].CellCount();
}

void DocxWord::ActiveDocumentActivate() {
  Answer([] {});
}

bool DocxWord::BookmarksExists(std::u16string_view name) {
  return Answer([&] { return document_->FindBookmark(NameOf(name)) != nullptr; });
}

void DocxWord::InsertAfterBookmarkRange(std::u16string_view name, std::u16string_view text) {
  Answer([&] {
    const std::string utf8Name = NameOf(name);
    const docx::Bookmark& bookmark = docx::RequireBookmark(*document_, utf8Name);
    const std::string utf8 = Utf16ToUtf8(text);
    docx::InsertAfterBookmark(*document_, bookmark, utf8);
    if (const docx::Bookmark* copy = document_->FindFallbackCopy(utf8Name)) {
      docx::InsertAfterBookmark(*document_, *copy, utf8);
    }
  });
}

void DocxWord::BookmarkSelect(std::u16string_view name) {
  Answer([&] {
    selection_->SelectBookmark(NameOf(name));
    typedOverCopy_ = {NameOf(name), std::nullopt, std::nullopt};
  });
}

int32_t DocxWord::TableRowsCount(int32_t table) {
  return Answer([&] {
    return static_cast<int32_t>(docx::RequireTable(*document_, Index(table)).rows.size());
  });
}

void DocxWord::TableCellSelect(int32_t table, int32_t row, int32_t column) {
  typedOverCopy_ = {};
  Answer([&] { selection_->SelectCell(Index(table), Index(row), Index(column)); });
}

void DocxWord::TypeTextAtSelection(std::u16string_view text) {
  Answer([&] {
    // Typed over a bookmark of a text box, the text goes into the box's fallback copy too.
    std::optional<docx::Bookmark> copy;
    if (typedOverCopy_.bookmark) {
      if (const docx::Bookmark* found = document_->FindFallbackCopy(*typedOverCopy_.bookmark)) {
        copy = *found;
      }
    }
    const std::optional<bool> subscript = typedOverCopy_.subscript;
    const std::optional<docx::Point> point = typedOverCopy_.point;
    typedOverCopy_ = {};
    const std::string utf8 = Utf16ToUtf8(text);
    selection_->TypeText(utf8);
    if (copy) {
      typedOverCopy_.point = docx::TypeOverBookmark(*document_, *copy, utf8, subscript);
    } else if (point) {
      typedOverCopy_.point =
          docx::InsertText(*document_, *point, utf8, {docx::FormatAt(*point, true), subscript});
    }
    typedOverCopy_.subscript = subscript;
  });
}

void DocxWord::SelectionInsertRowsBelow(int32_t numRows) {
  typedOverCopy_ = {};
  Answer([&] {
    if (numRows < 1) throw WordError(kValueOutOfRange);
    selection_->InsertRows(static_cast<size_t>(numRows), true);
  });
}

void DocxWord::SelectionInsertRows(int32_t numRows) {
  typedOverCopy_ = {};
  Answer([&] {
    if (numRows < 1) throw WordError(kValueOutOfRange);
    selection_->InsertRows(static_cast<size_t>(numRows), false);
  });
}

void DocxWord::SelectionMoveRight(int32_t unit, int32_t count) {
  typedOverCopy_ = {};
  Answer([&] {
    if (unit != wdCharacter) {
      throw WordError(
          i18n::Tr("the embedded engine moves the selection by characters only (unit %1)",
                   {std::to_string(unit)}));
    }
    if (count < 0) {
      throw WordError(i18n::Tr("the embedded engine does not move the selection to the left"));
    }
    selection_->MoveRight(static_cast<size_t>(count));
  });
}

void DocxWord::SelectionEndKey(int32_t unit) {
  typedOverCopy_ = {};
  Answer([&] {
    if (unit != wdLine) {
      throw WordError(i18n::Tr("the embedded engine moves to the end of a line only (unit %1)",
                               {std::to_string(unit)}));
    }
    selection_->EndOfLine();
  });
}

void DocxWord::SelectionCollapse(int32_t direction) {
  typedOverCopy_ = {};
  Answer([&] {
    if (direction != wdCollapseStart && direction != wdCollapseEnd) throw WordError(kBadParameter);
    selection_->Collapse(direction == wdCollapseStart);
  });
}

void DocxWord::SelectionFontSubscript(int32_t value) {
  Answer([&] {
    selection_->SetSubscript(value != 0);
    typedOverCopy_.subscript = value != 0;
  });
}

const std::string& DocxWord::TemplatePath() const {
  static const std::string none;
  return package_ ? package_->SourcePath() : none;
}

std::string DocxWord::DocumentXml() const {
  if (!document_) throw WordError(kNoDocument);
  return document_->Serialize();
}

void DocxWord::SetCompactRows(bool enabled) {
  if (!document_) throw WordError(kNoDocument);
  document_->SetCompactRowsEnabled(enabled);
}

void DocxWord::RefuseInputAsOutput(const std::string& path, const std::string& dataPath) const {
  if (SameFile(path, package_->SourcePath())) {
    throw docx::PackageError(
        i18n::Tr("the output %1 is the template itself; the template is never written", {path}));
  }
  if (SameFile(path, dataPath)) {
    throw docx::PackageError(
        i18n::Tr("the output %1 is the data file itself; the data file is never written", {path}));
  }
}

DocxWord::Saved DocxWord::Save(const std::string& path, bool force,
                               const std::string& dataPath) const {
  if (!document_) throw docx::PackageError(i18n::Tr("no document is open; nothing to save"));
  RefuseInputAsOutput(path, dataPath);
  const std::vector<std::string> documentXml = document_->SerializeInPieces();
  const std::vector<std::pair<std::string, std::string>> stories = document_->ChangedStoryParts();
  std::map<std::string, docx::PartPieces> changed{
      {package_->MainPartName(), docx::PiecesOf(documentXml)}};
  for (const auto& [part, xml] : stories) changed.emplace(part, docx::PartPieces{xml});
  const docx::KindChange kind =
      docx::ChangeToKind(*package_, docx::KindForName(path), document_->BudgetLeft());
  for (const auto& [part, xml] : kind.changedParts) changed.emplace(part, docx::PartPieces{xml});
  package_->Write(path, force, changed, kind.droppedParts);
  return {kind.macrosDropped};
}

void DocxWord::SavePdf(const std::string& documentPath, const std::string& pdfPath, bool force,
                       const std::string& dataPath) const {
  if (!package_) throw docx::PackageError(i18n::Tr("no document is open; nothing to save"));
  RefuseInputAsOutput(pdfPath, dataPath);
  if (SameFile(pdfPath, documentPath)) {
    throw docx::PackageError(
        i18n::Tr("the PDF copy %1 would replace the filled document itself", {pdfPath}));
  }
  docx::WritePdfCopy(documentPath, pdfPath, force, limits_.conversionTimeLimit,
                     limits_.officeProgress);
}

DocxWord::OlderPdf DocxWord::DropOlderPdf(const std::string& documentPath,
                                          const std::string& pdfPath, bool force,
                                          const std::string& dataPath) const {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(pdfPath, error);
  const bool file = std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status);
  if (error || !file || SameFile(pdfPath, documentPath) || SameFile(pdfPath, dataPath) ||
      (package_ && SameFile(pdfPath, package_->SourcePath()))) {
    return {};
  }
  if (!force) return {OlderPdf::kKept, {}};
  const bool removed = std::filesystem::remove(pdfPath, error);
  if (error) return {OlderPdf::kNotRemoved, error.message()};
  return {removed ? OlderPdf::kRemoved : OlderPdf::kNone, {}};
}

}  // namespace word
