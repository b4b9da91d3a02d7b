#include "word/docx_word.h"

#include <filesystem>

#include "docx/bookmark_text.h"
#include "docx/document.h"
#include "docx/docx_error.h"
#include "docx/selection.h"
#include "docx/table_editing.h"
#include "word/file_name.h"
#include "word/word_messages.h"
#include "word/xml_text.h"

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
  return Answer([&] { return document_->FindBookmark(Utf16ToUtf8(name)) != nullptr; });
}

void DocxWord::BookmarkRangeInsertAfter(std::u16string_view name, std::u16string_view text) {
  Answer([&] {
    RequireDocumentText(text);
    const docx::Bookmark& bookmark = docx::RequireBookmark(*document_, Utf16ToUtf8(name));
    docx::InsertAfterBookmark(bookmark, Utf16ToUtf8(text));
  });
}

void DocxWord::BookmarkSelect(std::u16string_view name) {
  Answer([&] { selection_->SelectBookmark(Utf16ToUtf8(name)); });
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
  Answer([&] {
    RequireDocumentText(text);
    selection_->TypeText(Utf16ToUtf8(text));
  });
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

void DocxWord::Save(const std::string& path, bool force, const std::string& dataPath) const {
  if (!document_) throw docx::PackageError("no document is open; nothing to save");
  // The same file by device and inode (on Windows by volume and file index), whatever the
  // names, links included.
  const auto refuseInput = [&](const std::string& input, const char* what) {
    std::error_code error;
    if (input.empty()) return;
    if (path == input || std::filesystem::equivalent(path, input, error)) {
      throw docx::PackageError("the output " + path + " is the " + what + " itself; the " + what +
                               " is never written");
    }
  };
  refuseInput(package_->SourcePath(), "template");
  refuseInput(dataPath, "data file");
  const std::string documentXml = document_->Serialize();
  package_->Write(path, force, {{package_->MainPartName(), documentXml}});
}

}  // namespace word
