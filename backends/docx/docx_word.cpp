/*
 * Answers each WordConnection request from the opened .docx model. DocumentsOpen loads the
 * template and builds a Selection over its document. Every later request runs through Answer,
 * which refuses with Word's "no document" text before that and turns the engine's RequestError
 * into the WordError Word would give. Bookmark names arrive in UTF-16 and are looked up in UTF-8;
 * table, row and column numbers count from 1. typedOverCopy_ links BookmarkSelect,
 * SelectionFontSubscript and TypeDocumentText, so text typed over a bookmark also reaches its
 * fallback copy, while requests that move the selection or add rows clear that link.
 */
#include "backends/docx/docx_word.h"

#include <optional>

#include "docx/opened_template.h"
#include "docx/wordml/bookmark_text.h"
#include "docx/wordml/document.h"
#include "docx/wordml/request_error.h"
#include "docx/wordml/selection.h"
#include "docx/wordml/table_editing.h"
#include "i18n/translation.h"
#include "text/file_name.h"
#include "text/utf16.h"
#include "word/word_connection.h"

namespace word {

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
  // Taken once, since two branches return it.
  const std::string reason = e.what();
  switch (e.refusal()) {
    case docx::Refusal::kNoSuchMember:
      // Word's text comes with the engine's reason in parentheses; kNotInTable gives Word's text
      // alone, and kCannotDo falls through to the engine's reason.
      return WordError(std::string(kNoSuchMember) + " (" + reason + ")");
    case docx::Refusal::kNotInTable:
      return WordError(kNotInTable);
    case docx::Refusal::kCannotDo:
      break;
  }
  return WordError(reason);
}

// The position of the first UTF-16 surrogate without its partner, or npos.
size_t LoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!text::IsSurrogate(text[i])) continue;
    // A valid high-low pair skips both units; a low unit on its own, or a high unit with no low
    // after it, is returned as lone.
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
  // Checked before the request runs, so every request, ActiveDocumentActivate included, throws
  // kNoDocument before DocumentsOpen. A WordError thrown inside the request passes through
  // unchanged.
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
    // Everything is built in locals and assigned only on success, so a failed open leaves any
    // earlier document and selection in place; the old template goes only when opened_ is
    // replaced.
    auto opened = std::make_unique<docx::OpenedTemplate>(path, limits_);
    selection_ = std::make_unique<docx::Selection>(opened->Model());
    document_ = &opened->Model();
    opened_ = std::move(opened);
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
  // Converts the table number from 1 to the vector's index from 0; the row's bounds are checked
  // the same way below.
  const std::vector<docx::Row>& rows = document_->TableAt(static_cast<size_t>(table) - 1).rows;
  if (row < 1 || static_cast<size_t>(row) > rows.size()) return std::nullopt;
  return rows[static_cast<size_t>(row) - 1].CellCount();
}

void DocxWord::ActiveDocumentActivate() {
  // An empty request: only Answer's open-document check applies.
  Answer([] {});
}

bool DocxWord::BookmarksExists(std::u16string_view name) {
  return Answer([&] { return document_->FindBookmark(NameOf(name)) != nullptr; });
}

void DocxWord::InsertDocumentTextAfterBookmark(std::u16string_view name, std::u16string_view text) {
  Answer([&] {
    const std::string utf8Name = NameOf(name);
    const docx::Bookmark& bookmark = docx::RequireBookmark(*document_, utf8Name);
    const std::string utf8 = Utf16ToUtf8(text);
    // The selection's remembered point near the bookmark (its end where set, else its start) is
    // dropped before text is inserted there.
    selection_->ForgetPointNear(bookmark.end ? bookmark.end : bookmark.start);
    docx::InsertAfterBookmark(*document_, bookmark, utf8);
    // The bookmark's fallback copy, where there is one, gets the same text.
    if (const docx::Bookmark* copy = document_->FindFallbackCopy(utf8Name)) {
      selection_->ForgetPointNear(copy->end ? copy->end : copy->start);
      docx::InsertAfterBookmark(*document_, *copy, utf8);
    }
  });
}

void DocxWord::BookmarkSelect(std::u16string_view name) {
  Answer([&] {
    selection_->SelectBookmark(NameOf(name));
    // Selecting a bookmark starts the link afresh, with no subscript and no point.
    typedOverCopy_ = {NameOf(name), std::nullopt, std::nullopt};
  });
}

int32_t DocxWord::TableRowsCount(int32_t table) {
  return Answer([&] {
    return static_cast<int32_t>(docx::RequireTable(*document_, Index(table)).rows.size());
  });
}

void DocxWord::TableCellSelect(int32_t table, int32_t row, int32_t column) {
  // Cleared before Answer, so the link goes even when the request is refused.
  typedOverCopy_ = {};
  Answer([&] { selection_->SelectCell(Index(table), Index(row), Index(column)); });
}

void DocxWord::TypeDocumentText(std::u16string_view text) {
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
    // Read, then cleared, so if TypeText throws the link stays cleared.
    typedOverCopy_ = {};
    const std::string utf8 = Utf16ToUtf8(text);
    selection_->TypeText(utf8);
    if (copy) {
      // The first typing after a selection replaces the copy's text and keeps the point after it.
      // For example, typing "A" then "B" puts "A" in place of the copy's text, then inserts "B" at
      // the kept point, with the format there and the kept subscript.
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
    // Zero or negative counts get Word's out-of-range refusal.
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
    // Only character moves are supported; a count of 0 is accepted.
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
    // Any other direction gets Word's bad-parameter refusal.
    if (direction != wdCollapseStart && direction != wdCollapseEnd) throw WordError(kBadParameter);
    selection_->Collapse(direction == wdCollapseStart);
  });
}

void DocxWord::SelectionFontSubscript(int32_t value) {
  Answer([&] {
    // Any non-zero value means subscript. The link is kept, so a subscript set after
    // Bookmark.Select also applies in the copy.
    selection_->SetSubscript(value != 0);
    typedOverCopy_.subscript = value != 0;
  });
}

const std::string& DocxWord::TemplatePath() const {
  // A static empty string keeps the returned reference valid.
  static const std::string none;
  return opened_ ? opened_->Path() : none;
}

std::string DocxWord::DocumentXml() const {
  if (!document_) throw WordError(kNoDocument);
  return document_->Serialize();
}

void DocxWord::SetCompactRows(bool enabled) {
  if (!document_) throw WordError(kNoDocument);
  document_->SetCompactRowsEnabled(enabled);
}

DocxWord::Saved DocxWord::Save(const std::string& path, bool force) const {
  // document_ and opened_ are set together by DocumentsOpen, so either check refuses before it.
  if (!document_) throw docx::PackageError(i18n::Tr("no document is open; nothing to save"));
  return {opened_->Save(path, force)};
}

void DocxWord::SavePdf(const std::string& documentPath, const std::string& pdfPath,
                       bool force) const {
  if (!opened_) throw docx::PackageError(i18n::Tr("no document is open; nothing to save"));
  // Converts the file already saved at documentPath, not the model as it now stands.
  docx::SavePdfCopy(documentPath, pdfPath, force, limits_.conversionTimeLimit,
                    limits_.officeProgress);
}

}  // namespace word
