#include "layouts/heading_block.h"

#include <string_view>

#include "datafile/integer_line.h"
#include "layouts/layout_steps.h"

namespace layouts {
namespace {

constexpr std::string_view kDash = "-";

// Messages are processed after each date write, as ReadValueLine does after each read; writing a
// date reads no line.
void WriteToday(FillContext& fill, std::string_view bookmark) {
  InsertAfterBookmark(fill, bookmark, fill.today());
  fill.processMessages();
}

void FillPerson(FillContext& fill, OtherParty otherParty) {
  InsertAfterBookmark(fill, "KadUses", ReadValueLine(fill));
  const std::string a = ReadValueLine(fill);
  const long aLine = fill.data.LineNumber();
  const std::string b = ReadValueLine(fill);
  // Line 5 is written after line 6 is read: what its write finds, or a failure, names line 5.
  if (b.empty()) {
    fill.heldLine = aLine;
    InsertParticular(fill, "SNILS", ParticularKind::kSnils, a);
    // Reset at once, so that the following writes name the line just read again.
    fill.heldLine = 0;
    InsertAfterBookmark(fill, "UsesDoc", kDash);
    InsertAfterBookmark(fill, "UsesAdr", kDash);
  } else {
    InsertAfterBookmark(fill, "SNILS", kDash);
    fill.heldLine = aLine;
    InsertAfterBookmark(fill, "UsesDoc", a);
    fill.heldLine = 0;
    InsertAfterBookmark(fill, "UsesAdr", b);
  }
  if (otherParty == OtherParty::kDash) {
    for (std::string_view name : {"Uses", "UsesINN", "UsesOGRN"})
      InsertAfterBookmark(fill, name, kDash);
  }
}

void FillOrganisation(FillContext& fill, OtherParty otherParty) {
  InsertAfterBookmark(fill, "Uses", ReadValueLine(fill));
  InsertParticular(fill, "UsesINN", ParticularKind::kInn, ReadValueLine(fill));
  InsertParticular(fill, "UsesOGRN", ParticularKind::kOgrn, ReadValueLine(fill));
  if (otherParty == OtherParty::kDash) {
    for (std::string_view name : {"KadUses", "SNILS", "UsesDoc", "UsesAdr"}) {
      InsertAfterBookmark(fill, name, kDash);
    }
  }
}

}  // namespace

RememberedTexts FillHeadingLines1To17(FillContext& fill, OtherParty otherParty) {
  ReadValueLine(fill);  // line 1 is not used
  WriteToday(fill, "Date1");
  WriteToday(fill, "Date2");
  InsertAfterBookmark(fill, "ViewWork", ReadValueLine(fill));

  const int32_t party = datafile::ParseIntegerLine(ReadValueLine(fill), fill.codePage);
  // Any value other than 1, such as 2 or 0, takes the organisation branch.
  if (party == 1) {
    FillPerson(fill, otherParty);
  } else {
    FillOrganisation(fill, otherParty);
  }

  InsertAfterBookmark(fill, "UsesPod", ReadValueLine(fill));
  InsertAfterBookmark(fill, "KadInName", ReadValueLine(fill));
  ReadValueLine(fill);  // line 9 is not used
  InsertAfterBookmark(fill, "KadInTel", ReadValueLine(fill));
  InsertAfterBookmark(fill, "KadInAdres", ReadValueLine(fill));
  InsertAfterBookmark(fill, "KadInNameS", ReadValueLine(fill));

  RememberedTexts remembered;
  remembered.kadInFio = ReadValueLine(fill);
  InsertAfterBookmark(fill, "KadInFIO", remembered.kadInFio);
  InsertAfterBookmark(fill, "KadInNReg", ReadValueLine(fill));
  remembered.kadInSnils = ReadValueLine(fill);
  InsertParticular(fill, "KadInSNILS", ParticularKind::kSnils, remembered.kadInSnils);
  remembered.kadInSro = ReadValueLine(fill);
  InsertAfterBookmark(fill, "KadInSRO", remembered.kadInSro);
  InsertAfterBookmark(fill, "CK", ReadValueLine(fill));
  return remembered;
}

}  // namespace layouts
