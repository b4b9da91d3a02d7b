#include "layouts/object/object_layout.h"

#include <array>
#include <optional>

#include "datafile/row_line.h"
#include "i18n/translation.h"
#include "layouts/bookmark_filling.h"
#include "layouts/data_text.h"
#include "layouts/fill_failure.h"
#include "layouts/layout_steps.h"
#include "layouts/table_filler.h"

namespace layouts::object {
namespace {

// A line typed over its bookmark, and the kind of particular it holds, if it is one.
struct PlainValue {
  std::string_view bookmark;
  std::optional<ParticularKind> particular = std::nullopt;
};

constexpr std::array<PlainValue, 8> kLines1To8 = {{
    {"KadNumber", ParticularKind::kCadastralNumber},
    {"KadUses"},
    {"KadInName"},
    {"KadInAtestat"},
    {"KadInTel"},
    {"KadInAdres"},
    {"KadInNameS"},
    {"Date1"},
}};
constexpr std::array<PlainValue, 4> kLines10To13 = {{
    {"Conclusion"},
    {"KadInNReg"},
    {"KadInSNILS", ParticularKind::kSnils},
    {"KadInSRO"},
}};

void SelectAndType(FillContext& fill, std::string_view bookmark, std::string_view text) {
  if (!layouts::InsertIntoBookmarkName(fill.word, fill.codePage,
                                       layouts::BookmarkWrite::kSelectAndType, bookmark, text)) {
    NoteNoBookmark(fill, bookmark, text);
  }
}

void FillPlainValues(FillContext& fill, std::span<const PlainValue> values) {
  for (const PlainValue& value : values) {
    const std::string& line = ReadValueLine(fill);
    SelectAndType(fill, value.bookmark, line);
    if (value.particular) CheckParticularLine(fill, *value.particular, line);
  }
}

void FillDocumentList(FillContext& fill, const std::string& line) {
  const std::vector<std::string> entries = DocumentListEntries(line);
  AtBookmark("Docum", [&] {
    if (!fill.word.BookmarksExists(u"Docum")) return NoteNoBookmark(fill, "Docum", line);
    fill.word.BookmarkSelect(u"Docum");
    for (size_t i = 0; i < entries.size(); ++i) {
      fill.word.SelectionTypeText(DocumentText(fill.codePage, entries[i]));
      if (i + 1 < entries.size()) fill.word.SelectionTypeText(u"\r\n");
    }
  });
}

// A new row in the table that holds Mp: value 1, value 2, and "M", a subscript "t", " = ",
// value 3. Word carries the insertion point from the bookmark into the new row.
void FillMpRow(FillContext& fill, const std::string& rowLine) {
  const std::vector<std::string> values = datafile::SplitRowLine(rowLine, kCellValueCount);
  const auto value = [&](size_t n) {
    return DocumentText(fill.codePage, n <= values.size() ? values[n - 1] : std::string());
  };
  word::WordConnection& w = fill.word;
  const auto messages = [&] { fill.processMessages(); };
  AtBookmark("Mp", [&] {
    w.BookmarkSelect(u"Mp");
    messages();
    w.SelectionEndKey(word::wdLine);
    messages();
    messages();
    w.SelectionMoveRight(word::wdCharacter, 1);
    messages();
    w.SelectionInsertRows(1);
    w.SelectionCollapse(word::wdCollapseStart);
    w.SelectionTypeText(value(1));
    messages();
    w.SelectionMoveRight(word::wdCharacter, 1);
    w.SelectionTypeText(value(2));
    messages();
    w.SelectionMoveRight(word::wdCharacter, 1);
    messages();
    w.SelectionTypeText(u"M");
    messages();
    w.SelectionFontSubscript(1);
    messages();
    w.SelectionTypeText(u"t");
    messages();
    w.SelectionFontSubscript(0);
    messages();
    w.SelectionTypeText(u" = ");
    messages();
    w.SelectionTypeText(value(3));
  });
  if (fill.report != nullptr) {
    NoteDroppedPieces(*fill.report, rowLine, 3, i18n::Tr("the table of the bookmark \"Mp\""));
  }
}

std::string_view Trimmed(std::string_view entry) {
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!entry.empty() && isBlank(entry.front())) entry.remove_prefix(1);
  while (!entry.empty() && isBlank(entry.back())) entry.remove_suffix(1);
  return entry;
}

}  // namespace

std::vector<std::string> DocumentListEntries(std::string_view line) {
  // The text ends at its first zero byte.
  line = line.substr(0, line.find('\0'));
  std::string text;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
      text += "\r\n";
      ++i;
    } else {
      text += line[i];
    }
  }
  // An entry ends at CR LF, a lone CR or a lone LF; a break at the very end adds no entry.
  std::vector<std::string> entries;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    entries.emplace_back(Trimmed(std::string_view(text).substr(start, i - start)));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) entries.emplace_back(Trimmed(std::string_view(text).substr(start)));
  return entries;
}

LayoutEnd FillObjectDocument(FillContext& fill) {
  FillPlainValues(fill, kLines1To8);
  FillDocumentList(fill, ReadValueLine(fill));
  FillPlainValues(fill, kLines10To13);

  fill.data.ReadDataLine();  // line 14: taken for the section marker, whatever it holds
  if (fill.data.IsEndOfData()) return LayoutEnd::kEarlyStop;
  fill.data.ReadDataLine();  // line 15: the Mp row line
  const std::string& rowLine = fill.data.CurrentLine();
  if (rowLine.empty()) return LayoutEnd::kEarlyStop;
  if (rowLine[0] == '#') return LayoutEnd::kComplete;  // the table section is empty
  FillMpRow(fill, rowLine);
  return LayoutEnd::kComplete;
}

}  // namespace layouts::object
