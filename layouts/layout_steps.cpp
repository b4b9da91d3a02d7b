/*
 * Joins the data file, the Word connection and the fill's report into the steps that the layouts
 * call: reads that process messages, bookmark writes that note a missing bookmark, particular
 * checks, and section searches and table sections that note an early end. Every note goes to
 * fill.report and is dropped when it is null.
 */
#include "layouts/layout_steps.h"

#include "datafile/section_search.h"
#include "i18n/translation.h"
#include "layouts/bookmark_filling.h"
#include "layouts/table_filler.h"
#include "text/code_page.h"

namespace layouts {

// The returned reference is the data file's current line. A caller that reads further lines before
// using a value copies it first, as FillPerson does.
const std::string& ReadValueLine(FillContext& fill) {
  fill.data.ReadDataLine();
  fill.processMessages();
  return fill.data.CurrentLine();
}

void InsertAfterBookmark(FillContext& fill, std::string_view bookmark, std::string_view text) {
  if (!layouts::InsertIntoBookmarkName(fill.word, fill.codePage,
                                       layouts::BookmarkWrite::kInsertAfter, bookmark, text)) {
    NoteNoBookmark(fill, bookmark, text);
  }
}

void InsertParticular(FillContext& fill, std::string_view bookmark, ParticularKind kind,
                      std::string_view text) {
  // The write comes first, so a failing write stops the step before the check. The check then
  // notes its finding at ValueLine, which heldLine may point back to an earlier line.
  InsertAfterBookmark(fill, bookmark, text);
  CheckParticularLine(fill, kind, text);
}

namespace {

// The value in UTF-8, as a particular is checked; the bytes that the code page does not define
// are taken as they show ("<0x98>"), which no particular holds.
std::string CheckedText(const text::CodePage& codePage, std::string_view value) {
  try {
    return text::Utf16ToUtf8(codePage.ToUtf16(value));
  } catch (const text::CodePageError&) {
    static const text::CodePage kUtf8("UTF-8");
    return text::ShownText(codePage, value, kUtf8);
  }
}

}  // namespace

void CheckParticularLine(FillContext& fill, ParticularKind kind, std::string_view value) {
  // Without a report the value is not even converted or checked.
  if (fill.report == nullptr) return;
  const std::optional<ParticularFinding> finding =
      CheckParticular(kind, CheckedText(fill.codePage, value));
  if (!finding) return;
  // IsNote chooses kParticularNote over kParticular. The message is built with the marker "%1" in
  // place of the value, and the raw value goes to the report as its own argument.
  fill.report->AddAtLine(ValueLine(fill),
                         finding->IsNote() ? word::FillReport::Kind::kParticularNote
                                           : word::FillReport::Kind::kParticular,
                         ParticularFindingText(*finding, "%1"), std::string(value));
}

void NoteNoBookmark(FillContext& fill, std::string_view bookmark, std::string_view text) {
  if (fill.report != nullptr) {
    fill.report->Add(word::FillReport::Kind::kNoBookmark, std::string(bookmark), std::string(text));
  }
}

namespace {

void NoteEarlyEnd(FillContext& fill, std::string where) {
  if (fill.report != nullptr) fill.report->Add(word::FillReport::Kind::kEarlyEnd, std::move(where));
}

}  // namespace

bool OptionFlagIsOne(const FillContext& fill) {
  return fill.optionFlag == "1";
}

bool SearchSection(FillContext& fill, std::string_view markerText) {
  if (datafile::FindSection(fill.data, markerText)) return true;
  NoteEarlyEnd(fill, i18n::Tr("before section #%1", {markerText}));
  return false;
}

bool FillSection(FillContext& fill, const TableSectionStep& step, size_t cellValueCount) {
  if (layouts::FillTableSection(fill.data, fill.word, fill.codePage,
                                {step.table, step.columns, cellValueCount}, fill.report)) {
    return true;
  }
  NoteEarlyEnd(fill, i18n::Tr("in section #%1", {step.markerText}));
  return false;
}

void FillCharacteristics(
    FillContext& fill, std::span<const std::string_view> bookmarks,
    const std::function<void(size_t number, const std::string& line)>& afterLine) {
  // Each name takes one line even when it is empty, so the array's length fixes how many lines the
  // block reads; for example, the flat's 27 names read 27 lines. afterLine gets i + 1, so
  // numbering starts at 1.
  for (size_t i = 0; i < bookmarks.size(); ++i) {
    const std::string& line = ReadValueLine(fill);
    if (!bookmarks[i].empty()) InsertAfterBookmark(fill, bookmarks[i], line);
    if (afterLine) afterLine(i + 1, line);
  }
}

std::string Local(const FillContext& fill, std::string_view utf8) {
  return fill.codePage.FromUtf8(utf8);
}

}  // namespace layouts
