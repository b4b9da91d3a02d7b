#include "layouts/flat/flat_layout.h"

#include <array>
#include <string_view>

#include "datafile/integer_line.h"
#include "layouts/heading_block.h"
#include "layouts/layout_steps.h"

namespace layouts::flat {
namespace {

constexpr std::array<TableSectionStep, 3> kTableSections = {{
    {"3", false, 2, 5},
    {"5", false, 3, 4},
    {"11", true, 7, 4},
}};

// The 27 lines after #10; an empty name passes over its line. Line 12 is a second insertion at
// Char7, and the order is the data file's, not the names'.
constexpr std::array<std::string_view, 27> kCharacteristics = {
    "Char1",   "Char2", "",      "Char3_2", "",        "",       "", "Char6_2", "",
    "Char6_4", "Char7", "Char7", "Char7_3", "Char5_1", "Char8",  "", "Char9",   "",
    "",        "",      "",      "",        "Char13",  "Char14", "", "",        "Char6",
};

// The type mark of each type that has one; types 2 and 3 also read the flat's cadastral number.
void FillTypeSwitch(FillContext& fill) {
  const int32_t type = datafile::ParseIntegerLine(ReadValueLine(fill), fill.codePage);
  if (type == 1) {
    InsertAfterBookmark(fill, "Type1", "V");
    InsertAfterBookmark(fill, "KadNumFlat", "-");
    InsertAfterBookmark(fill, "KadNumFlat2", "-");
  } else if (type == 2 || type == 3) {
    InsertAfterBookmark(fill, type == 2 ? "Type2" : "Type3", "V");
    fill.data.ReadDataLine();
    InsertParticular(fill, "KadNumFlat", ParticularKind::kCadastralNumber, fill.data.CurrentLine());
    InsertAfterBookmark(fill, "KadNumFlat2", "-");
  }
}

}  // namespace

LayoutEnd FillFlatDocument(FillContext& fill) {
  const RememberedTexts engineer = FillHeadingLines1To17(fill, OtherParty::kLeaveAlone);
  FillTypeSwitch(fill);

  for (const TableSectionStep& step : kTableSections) {
    if (step.onlyWithOptionFlag && !OptionFlagIsOne(fill)) continue;
    if (!SearchSection(fill, step.markerText)) return LayoutEnd::kEarlyStop;
    if (!FillSection(fill, step, kCellValueCount)) return LayoutEnd::kEarlyStop;
  }

  if (!SearchSection(fill, "10")) return LayoutEnd::kEarlyStop;
  FillCharacteristics(fill, kCharacteristics, nullptr);

  // No line of the flat data file feeds Conclusion1; the empty write is what templates have
  // always received.
  InsertAfterBookmark(fill, "Conclusion1", "");
  InsertAfterBookmark(fill, "Conclusion2", engineer.kadInFio);
  InsertAfterBookmark(fill, "Conclusion3", engineer.kadInSro);
  InsertAfterBookmark(fill, "Conclusion4", engineer.kadInSnils);
  return LayoutEnd::kComplete;
}

}  // namespace layouts::flat
