#include "word/docx_word.h"

#include <cstdio>
#include <filesystem>

#include "docx/bookmark_text.h"
#include "docx/document.h"
#include "docx/docx_error.h"
#include "docx/output_file.h"
#include "docx/selection.h"
#include "docx/table_editing.h"
#include "word/word_messages.h"

namespace word {
namespace {

// Word's own descriptions of the refusals the programs can meet.
using messages::kNoDocument;
using messages::kNoSuchMember;
using messages::kNotInTable;
constexpr const char* kOutOfRange = "Value out of range";

WordError Refused(const docx::RequestError& e) {
  switch (e.refusal()) {
    case docx::Refusal::kNoSuchMember:
      return WordError(std::string(kNoSuchMember) + " (" + e.what() + ")");
    case docx::Refusal::kNotInTable:
      return WordError(kNotInTable);
    case docx::Refusal::kCannotDo:
      break;
  }
  return WordError(e.what());
}

// The position of the first UTF-16 surrogate without its partner, or npos.
size_t LoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] < 0xD800 || text[i] > 0xDFFF) continue;
    if (text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    return i;
  }
  return std::u16string_view::npos;
}

// A text to write, in UTF-8. A lone surrogate has no UTF-8 form: the text is refused, as one
// with a control character that a document cannot hold is.
std::string TextOf(std::u16string_view text) {
  if (const size_t at = LoneSurrogate(text); at != std::u16string_view::npos) {
    char code[8];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(text[at]));
    throw WordError(std::string("the text holds the lone UTF-16 surrogate U+") + code +
                    ", which a Word document cannot hold");
  }
  return Utf16ToUtf8(text);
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
  const std::string path = fileNameCodePage_.FromUtf16(fileName);
  try {
    auto package = std::make_unique<docx::Package>(docx::Package::Open(path, limits_));
    auto document = std::make_unique<docx::Document>(package->TakeDocumentXml(), path);
    selection_ = std::make_unique<docx::Selection>(*document);
    document_ = std::move(document);
    package_ = std::move(package);
  } catch (const docx::PackageError& e) {
    throw WordError(e.what());
  }
}

void DocxWord::ActiveDocumentActivate() {
  Answer([] {});
}

bool DocxWord::BookmarksExists(std::u16string_view name) {
  return Answer([&] { return document_->FindBookmark(NameOf(name)) != nullptr; });
}

void DocxWord::BookmarkRangeInsertAfter(std::u16string_view name, std::u16string_view text) {
  Answer([&] {
    const docx::Bookmark& bookmark = docx::RequireBookmark(*document_, NameOf(name));
    docx::InsertAfterBookmark(bookmark, TextOf(text));
  });
}

void DocxWord::BookmarkSelect(std::u16string_view name) {
  Answer([&] { selection_->SelectBookmark(NameOf(name)); });
}

int32_t DocxWord::TableRowsCount(int32_t table) {
  return Answer([&] {
    return static_cast<int32_t>(docx::RequireTable(*document_, Index(table)).rows.size());
  });
}

void DocxWord::TableCellSelect(int32_t table, int32_t row, int32_t column) {
  Answer([&] { selection_->SelectCell(Index(table), Index(row), Index(column)); });
}

void DocxWord::SelectionTypeText(std::u16string_view text) {
  Answer([&] { selection_->TypeText(TextOf(text)); });
}

void DocxWord::SelectionInsertRowsBelow(int32_t numRows) {
  Answer([&] {
    if (numRows < 1) throw WordError(kOutOfRange);
    selection_->InsertRows(static_cast<size_t>(numRows), true);
  });
}

void DocxWord::SelectionInsertRows(int32_t numRows) {
  Answer([&] {
    if (numRows < 1) throw WordError(kOutOfRange);
    selection_->InsertRows(static_cast<size_t>(numRows), false);
  });
}

void DocxWord::SelectionMoveRight(int32_t unit, int32_t count) {
  Answer([&] {
    if (unit != wdCharacter) {
      throw WordError("the embedded engine moves the selection by characters only (unit " +
                      std::to_string(unit) + ")");
    }
    if (count < 0) throw WordError("the embedded engine does not move the selection to the left");
    selection_->MoveRight(static_cast<size_t>(count));
  });
}

void DocxWord::SelectionEndKey(int32_t unit) {
  Answer([&] {
    if (unit != wdLine) {
      throw WordError("the embedded engine moves to the end of a line only (unit " +
                      std::to_string(unit) + ")");
    }
    selection_->EndOfLine();
  });
}

void DocxWord::SelectionCollapse(int32_t direction) {
  constexpr int32_t wdCollapseEnd = 0;
  Answer([&] {
    if (direction != wdCollapseStart && direction != wdCollapseEnd) throw WordError(kOutOfRange);
    selection_->Collapse(direction == wdCollapseStart);
  });
}

void DocxWord::SelectionFontSubscript(int32_t value) {
  Answer([&] { selection_->SetSubscript(value != 0); });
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

void DocxWord::Save(const std::string& path, bool force) const {
  if (!document_) throw docx::PackageError("no document is open; nothing to save");
  std::error_code error;
  if (path == package_->SourcePath() ||
      std::filesystem::equivalent(path, package_->SourcePath(), error)) {
    throw docx::PackageError("the output " + path +
                             " is the template itself; the template is never written");
  }
  docx::WriteFileWhole(path, package_->WithDocumentXml(document_->Serialize()), force);
}

}  // namespace word
