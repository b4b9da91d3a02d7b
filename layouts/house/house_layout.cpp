#include "layouts/house/house_layout.h"

#include <array>
#include <string_view>

#include "i18n/translation.h"
#include "layouts/data_text.h"
#include "layouts/fill_failure.h"
#include "layouts/heading_block.h"
#include "layouts/layout_steps.h"

namespace layouts::house {
namespace {

constexpr std::array<TableSectionStep, 6> kTableSections = {{
    {"3", false, 2, 6},
    {"4", false, 3, 9},
    {"5", false, 4, 4},
    {"8", false, 6, 9},
    {"11", true, 20, 5},
    {"12", true, 22, 4},
}};

// Section 11 starts with one value line for row 1, column 2 of table 19.
constexpr std::string_view kValueLineSection = "11";
constexpr int kValueLineTable = 19;

constexpr std::array<std::string_view, 31> kCharacteristics = {
    "Char1",   "Char2",    "Char3",   "Char3_2",  "Char4",    "Char5",    "Char5_1", "Char6",
    "Char6_1", "Char6_2",  "Char6_3", "Char6_4",  "Char7",    "Char8",    "Char8_2", "Char9",
    "Char10",  "Char10_2", "Char11",  "Char12",   "Char13",   "Char13_2", "Char14",  "Char15",
    "Char16",  "Char17",   "Char18",  "Char19_1", "Char19_2", "Char19_3", "Char20",
};
constexpr size_t kChar4Line = 5;
constexpr size_t kChar8Line = 14;

// The kind of object on line 1 of the characteristics block, and what Name then receives;
// compared in UTF-16, so that they need not exist in the data file's code page.
constexpr std::array<std::pair<std::u16string_view, std::string_view>, 3> kNames = {{
    {u"здание", "ЗДАНИЯ"},
    {u"сооружение", "СООРУЖЕНИЯ"},
    {u"объект незавершенного строительства", "ОБЪЕКТ НЕЗАВЕРШЕННОГО СТРОИТЕЛЬСТВА"},
}};

void FillTypeSwitch(FillContext& fill) {
  const std::string typeLine = ReadValueLine(fill);
  if (typeLine == "1") {
    InsertAfterBookmark(fill, "Type1", "V");
    InsertAfterBookmark(fill, "KadNumHouse", "-");
  } else {
    InsertAfterBookmark(fill, "Type2", "V");
    fill.data.ReadDataLine();
    InsertParticular(fill, "KadNumHouse", ParticularKind::kCadastralNumber,
                     fill.data.CurrentLine());
  }
}

void TypeTable19ValueLine(FillContext& fill) {
  fill.data.ReadDataLine();
  AtTableCell(kValueLineTable, 1, 2, [&] {
    fill.word.TableCellSelect(kValueLineTable, 1, 2);
    fill.word.SelectionTypeText(DocumentText(fill.codePage, fill.data.CurrentLine()));
  });
  fill.processMessages();
}

void FillName(FillContext& fill, const std::string& kind) {
  std::u16string wideKind;
  try {
    wideKind = fill.codePage.ToUtf16(kind);
  } catch (const text::CodePageError&) {
    return;  // a line that the code page does not read is none of the kinds
  }
  for (const auto& [word, capitals] : kNames) {
    // A code page that holds the kind in small letters holds its capitals too.
    if (wideKind == word) InsertAfterBookmark(fill, "Name", Local(fill, capitals));
  }
}

}  // namespace

LayoutEnd FillHouseDocument(FillContext& fill) {
  const RememberedTexts engineer = FillHeadingLines1To17(fill, OtherParty::kDash);
  FillTypeSwitch(fill);

  for (const TableSectionStep& step : kTableSections) {
    if (step.onlyWithOptionFlag && !OptionFlagIsOne(fill)) continue;
    if (!SearchSection(fill, step.markerText)) return LayoutEnd::kEarlyStop;
    if (step.markerText == kValueLineSection) TypeTable19ValueLine(fill);
    if (!FillSection(fill, step, kCellValueCount)) return LayoutEnd::kEarlyStop;
  }

  if (!SearchSection(fill, "10")) return LayoutEnd::kEarlyStop;
  std::string char4;
  std::string char8;
  FillCharacteristics(fill, kCharacteristics, [&](size_t number, const std::string& line) {
    if (number == 1) FillName(fill, line);
    if (number == kChar4Line) char4 = line;
    if (number == kChar8Line) char8 = line;
  });

  InsertAfterBookmark(fill, "Conclusion1", char8);
  InsertAfterBookmark(fill, "Conclusion2", char4);
  InsertAfterBookmark(fill, "Conclusion3", char8);
  InsertAfterBookmark(fill, "Conclusion4", engineer.kadInFio);
  InsertAfterBookmark(fill, "Conclusion5", engineer.kadInSro);
  InsertAfterBookmark(fill, "Conclusion6", engineer.kadInSnils);
  return LayoutEnd::kComplete;
}

}  // namespace layouts::house
