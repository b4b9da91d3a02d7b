// The particulars' rules on the numbers their public descriptions quote and on the cases around
// each rule's edges, on values in UTF-8 as the layouts hand them over; the wording in English
// (the tests choose no language).
#include "layouts/particulars.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using layouts::CheckParticular;
using layouts::ParticularFinding;
using layouts::ParticularKind;
using layouts::ParticularReason;

using Kind = ParticularKind;
using Reason = ParticularReason;

// One row of a table that ExpectCases runs. about names the row in a failure message. expected is
// compared whole with CheckParticular's result, so the kind, the reason and the expected text must
// all match.
struct Case {
  const char* about;
  Kind kind;
  const char* value;
  std::optional<ParticularFinding> expected;  // nothing: valid
};

// An empty optional. It is what CheckParticular returns for a value it has nothing to say about,
// whether that value passes or gives none.
const std::optional<ParticularFinding> kValid;

// expected defaults to empty, which is what the rows with kShape, kPlaceholder, kNoBreakSpace and
// the cadastral reasons use. For kCheckDigits it holds the digits the check would give, as "77"
// for "010-242-368 00".
std::optional<ParticularFinding> Fails(Kind kind, Reason reason, std::string expected = {}) {
  return ParticularFinding{kind, reason, std::move(expected)};
}

// A valid SNILS not written XXX-XXX-XXX YY: a note that names the customary spelling.
std::optional<ParticularFinding> Customarily(const char* spelling) {
  // The expected text is the whole customary spelling, so "987 654 321 83" must come back as
  // exactly "987-654-321 83". In the program test this note is no failure and leaves --check at 0.
  return ParticularFinding{Kind::kSnils, Reason::kCustomarySpelling, spelling};
}

// Ending the literal also ends the hex escape. Written inside one literal, "\xA083" would read the
// 8 and the 3 as more hex digits of a single escape, not as the characters after the no-break
// space.
#define NBSP "\xC2\xA0"  // U+00A0 in UTF-8; a macro, so that literals around it join

// EXPECT_EQ lets every row run even after one fails. The streamed about and value tell which row
// it was.
void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(CheckParticular(c.kind, c.value), c.expected) << c.about << ": " << c.value;
  }
}

// The rows show how the SNILS rules rank. Blanks and tabs around the value are passed over, but a
// no-break space there fails. A number of zeros is a placeholder whatever its check, and a wrong
// check is reported ahead of any odd spelling. A right number in another spelling (bare digits, or
// blanks, tabs or no-break spaces between the groups) earns only a note. A hyphen followed by a
// blank, a split group or a letter is a shape failure.
TEST(Particulars, Snils) {
  // Worked check: for 642-709-548 the digits weighted 9 down to 1 give 54+32+14+42+0+36+15+8+8 =
  // 209. Above 101 the remainder by 101 is taken, 7, written "07". A sum of 100 or 101 gives "00",
  // and numbers up to 001-001-998 carry no check at all.
  ExpectCases({
      {"quoted valid", Kind::kSnils, "112-233-445 95", kValid},
      {"quoted valid, leading zero", Kind::kSnils, "010-242-368 77", kValid},
      {"quoted invalid", Kind::kSnils, "010-242-368 00",
       Fails(Kind::kSnils, Reason::kCheckDigits, "77")},
      {"sum 209 above 101: remainder 7", Kind::kSnils, "642-709-548 08",
       Fails(Kind::kSnils, Reason::kCheckDigits, "07")},
      {"dash before the check number", Kind::kSnils, "112-233-445-95",
       Customarily("112-233-445 95")},
      {"bare digits", Kind::kSnils, "11223344595", Customarily("112-233-445 95")},
      {"bare digits, wrong check", Kind::kSnils, "11223344596",
       Fails(Kind::kSnils, Reason::kCheckDigits, "95")},
      {"blanks between the groups", Kind::kSnils, "987 654 321 83", Customarily("987-654-321 83")},
      {"blanks between the groups, wrong check", Kind::kSnils, "987 654 321 84",
       Fails(Kind::kSnils, Reason::kCheckDigits, "83")},
      {"a tab before the check number", Kind::kSnils, "987-654-321\t83",
       Customarily("987-654-321 83")},
      {"two blanks before the check number", Kind::kSnils, "987-654-321  83",
       Customarily("987-654-321 83")},
      {"two blanks between groups", Kind::kSnils, "987  654-321 83",
       Customarily("987-654-321 83")},
      {"runs of blanks and tabs between the groups", Kind::kSnils, "987 \t654\t\t321   83",
       Customarily("987-654-321 83")},
      {"a hyphen and a blank between two groups", Kind::kSnils, "987- 654-321 83",
       Fails(Kind::kSnils, Reason::kShape)},
      {"no-break space before the check number", Kind::kSnils, "987-654-321" NBSP "83",
       Customarily("987-654-321 83")},
      {"no-break spaces between the groups", Kind::kSnils, "987" NBSP "654" NBSP "321" NBSP "83",
       Customarily("987-654-321 83")},
      {"no separator before the check", Kind::kSnils, "112-233-44595",
       Customarily("112-233-445 95")},
      {"blank before", Kind::kSnils, " 987-654-321 83", kValid},
      {"blank after", Kind::kSnils, "987-654-321 83 ", kValid},
      {"tabs and blanks around", Kind::kSnils, "\t 987-654-321 83 \t", kValid},
      {"blanks around, wrong check", Kind::kSnils, " 987-654-321 84 ",
       Fails(Kind::kSnils, Reason::kCheckDigits, "83")},
      {"last number without check", Kind::kSnils, "001-001-998 00", kValid},
      {"last number without check, any check", Kind::kSnils, "001-001-998 42", kValid},
      {"first number with check", Kind::kSnils, "001-001-999 00",
       Fails(Kind::kSnils, Reason::kCheckDigits, "65")},
      {"first number with check, valid", Kind::kSnils, "001-001-999 65", kValid},
      {"sum 99 is its own check", Kind::kSnils, "001-019-899 99", kValid},
      {"sum 100 gives 00", Kind::kSnils, "001-019-989 00", kValid},
      {"sum 100 is not 10", Kind::kSnils, "001-019-989 10",
       Fails(Kind::kSnils, Reason::kCheckDigits, "00")},
      {"sum 101 gives 00", Kind::kSnils, "001-019-998 00", kValid},
      {"sum 101 is not 01", Kind::kSnils, "001-019-998 01",
       Fails(Kind::kSnils, Reason::kCheckDigits, "00")},
      {"sum 102 gives 01", Kind::kSnils, "001-019-999 01", kValid},
      {"sum 201: remainder 100 gives 00", Kind::kSnils, "002-999-989 00", kValid},
      {"sum 202: remainder 0", Kind::kSnils, "002-999-998 00", kValid},
      {"zeros", Kind::kSnils, "000-000-000 00", Fails(Kind::kSnils, Reason::kPlaceholder)},
      {"zeros, bare", Kind::kSnils, "00000000000", Fails(Kind::kSnils, Reason::kPlaceholder)},
      {"number of zeros, any check", Kind::kSnils, "000-000-000 42",
       Fails(Kind::kSnils, Reason::kPlaceholder)},
      {"nine digits", Kind::kSnils, "112-233-445 9", Fails(Kind::kSnils, Reason::kShape)},
      {"ten bare digits", Kind::kSnils, "1122334459", Fails(Kind::kSnils, Reason::kShape)},
      {"a separator inside a group", Kind::kSnils, "98-7654-321 83",
       Fails(Kind::kSnils, Reason::kShape)},
      {"a letter for a digit", Kind::kSnils, "112-233-44O 95", Fails(Kind::kSnils, Reason::kShape)},
      {"no-break space after", Kind::kSnils, "987-654-321 83" NBSP,
       Fails(Kind::kSnils, Reason::kNoBreakSpace)},
  });
}

// A 10-digit INN has one check digit and a 12-digit one has two. The finding names both of the
// 12-digit one even when only one is wrong, so it is "59" for either row. Worked: 7707083830
// weighted 2,4,10,3,5,9,4,6,8 sums to 219, whose remainder by 11 is 10, taken as 0. A blank inside
// is a shape failure; blanks around are not.
TEST(Particulars, Inn) {
  ExpectCases({
      {"quoted organisation's", Kind::kInn, "7707083893", kValid},
      {"quoted organisation's, wrong check", Kind::kInn, "7707083894",
       Fails(Kind::kInn, Reason::kCheckDigits, "3")},
      {"organisation's, remainder 10 gives 0", Kind::kInn, "7707083830", kValid},
      {"organisation's, remainder 10 is not 1", Kind::kInn, "7707083831",
       Fails(Kind::kInn, Reason::kCheckDigits, "0")},
      {"quoted person's", Kind::kInn, "500100732259", kValid},
      {"person's, digit 12 wrong", Kind::kInn, "500100732258",
       Fails(Kind::kInn, Reason::kCheckDigits, "59")},
      {"person's, digit 11 wrong", Kind::kInn, "500100732269",
       Fails(Kind::kInn, Reason::kCheckDigits, "59")},
      {"person's, both remainders 10", Kind::kInn, "500100740500", kValid},
      {"eleven digits", Kind::kInn, "77070838931", Fails(Kind::kInn, Reason::kShape)},
      {"nine digits", Kind::kInn, "770708389", Fails(Kind::kInn, Reason::kShape)},
      {"a blank inside", Kind::kInn, "7707 83893", Fails(Kind::kInn, Reason::kShape)},
      {"blanks around", Kind::kInn, "  7707083893 ", kValid},
      {"no-break space after", Kind::kInn, "7707083893" NBSP,
       Fails(Kind::kInn, Reason::kNoBreakSpace)},
      {"organisation's zeros", Kind::kInn, "0000000000", Fails(Kind::kInn, Reason::kPlaceholder)},
      {"person's zeros", Kind::kInn, "000000000000", Fails(Kind::kInn, Reason::kPlaceholder)},
  });
}

// A 15-digit value on an OGRN line is checked as an OGRNIP, and its finding, whether check or
// placeholder, carries kOgrnip. An OGRNIP line does not take 13 digits. The remainder rows show
// that only the remainder's last digit is the check: 10, 11 and 12 give 0, 1 and 2.
TEST(Particulars, OgrnAndOgrnip) {
  ExpectCases({
      {"quoted OGRN", Kind::kOgrn, "1037739010891", kValid},
      {"quoted invalid OGRN", Kind::kOgrn, "1022500001328",
       Fails(Kind::kOgrn, Reason::kCheckDigits, "5")},
      {"OGRN, remainder 10 gives 0", Kind::kOgrn, "1037739010870", kValid},
      {"OGRN, remainder 10 is not 1", Kind::kOgrn, "1037739010871",
       Fails(Kind::kOgrn, Reason::kCheckDigits, "0")},
      {"quoted OGRNIP on an OGRN line", Kind::kOgrn, "304500116000157", kValid},
      {"OGRNIP on an OGRN line, wrong check", Kind::kOgrn, "304500116000158",
       Fails(Kind::kOgrnip, Reason::kCheckDigits, "7")},
      {"OGRNIP, remainder 10 gives 0", Kind::kOgrnip, "304500116000050", kValid},
      {"OGRNIP, remainder 11 gives 1", Kind::kOgrnip, "304500116000061", kValid},
      {"OGRNIP, remainder 12 gives 2", Kind::kOgrnip, "304500116000072", kValid},
      {"OGRNIP, remainder 12 is not 1", Kind::kOgrnip, "304500116000071",
       Fails(Kind::kOgrnip, Reason::kCheckDigits, "2")},
      {"OGRN of 14 digits", Kind::kOgrn, "10377390108910", Fails(Kind::kOgrn, Reason::kShape)},
      {"OGRN with a letter", Kind::kOgrn, "103773901089I", Fails(Kind::kOgrn, Reason::kShape)},
      {"13 digits where only an OGRNIP goes", Kind::kOgrnip, "1037739010891",
       Fails(Kind::kOgrnip, Reason::kShape)},
      {"OGRN, blanks around", Kind::kOgrn, " 1037739010891 ", kValid},
      {"OGRN, no-break space before", Kind::kOgrn, NBSP "1037739010891",
       Fails(Kind::kOgrn, Reason::kNoBreakSpace)},
      {"OGRN of zeros", Kind::kOgrn, "0000000000000", Fails(Kind::kOgrn, Reason::kPlaceholder)},
      {"OGRNIP of zeros on an OGRN line", Kind::kOgrn, "000000000000000",
       Fails(Kind::kOgrnip, Reason::kPlaceholder)},
      {"OGRNIP of zeros", Kind::kOgrnip, "000000000000000",
       Fails(Kind::kOgrnip, Reason::kPlaceholder)},
  });
}

// A cadastral number has four parts between colons: a 2-digit district, a 2-digit area, a 6- or
// 7-digit quarter and a non-empty number of digits. District 0 with area 01 is refused as
// kAllRussianDistrict. A number whose every part is zero is a placeholder, but zeros in the
// quarter alone pass. A blank inside fails, blanks and tabs around do not, and a no-break space
// fails both after the number and after a colon.
TEST(Particulars, CadastralNumber) {
  const Kind k = Kind::kCadastralNumber;
  ExpectCases({
      {"7-digit quarter", k, "77:01:0001001:1234", kValid},
      {"6-digit quarter", k, "47:14:120301:5", kValid},
      {"all-Russian district", k, "0:0:0:123", kValid},
      {"5-digit quarter", k, "77:01:00010:1234", Fails(k, Reason::kQuarter)},
      {"8-digit quarter", k, "77:01:00010011:1", Fails(k, Reason::kQuarter)},
      {"1-digit district", k, "7:01:0001001:1", Fails(k, Reason::kDistrict)},
      {"3-digit district", k, "770:01:0001001:1", Fails(k, Reason::kDistrict)},
      {"1-digit area", k, "77:1:0001001:1", Fails(k, Reason::kArea)},
      {"district 0 with an area", k, "0:01:0001001:1", Fails(k, Reason::kAllRussianDistrict)},
      {"no number after the quarter", k, "77:01:0001001:", Fails(k, Reason::kNumberInQuarter)},
      {"all-Russian, no number", k, "0:0:0:", Fails(k, Reason::kNumberInQuarter)},
      {"a letter in the number", k, "77:01:0001001:12a", Fails(k, Reason::kNumberInQuarter)},
      {"three parts", k, "77:01:0001001", Fails(k, Reason::kParts)},
      {"five parts", k, "77:01:0001001:12:3", Fails(k, Reason::kParts)},
      {"dots for colons", k, "77.01.0001001.1234", Fails(k, Reason::kParts)},
      {"blank after a colon", k, "77:01:0001001: 1234", Fails(k, Reason::kBlank)},
      {"blank before", k, " 77:01:0001001:1234", kValid},
      {"blanks and a tab after", k, "77:01:0001001:1234 \t ", kValid},
      {"no-break space after", k, "77:01:0001001:1234" NBSP, Fails(k, Reason::kNoBreakSpace)},
      {"no-break space after a colon", k, "77:01:" NBSP "0001001:1234",
       Fails(k, Reason::kNoBreakSpace)},
      {"zeros", k, "00:00:000000:0", Fails(k, Reason::kPlaceholder)},
      {"zeros, 7-digit quarter", k, "00:00:0000000:00", Fails(k, Reason::kPlaceholder)},
      {"all-Russian district, number 0", k, "0:0:0:0", Fails(k, Reason::kPlaceholder)},
      {"zeros in a real quarter", k, "77:01:0000000:1", kValid},
  });
}

// What a data file writes where it gives none is not checked, whatever the kind: the dashes it
// uses for "none", with or without blanks, and blanks alone.
TEST(Particulars, NoneIsNotChecked) {
  // Each entry is in UTF-8, the form in which the layouts hand values over. The dashes are a
  // hyphen, an en dash and an em dash, alone or with blanks around.
  const char* const nones[] = {
      "", " ", "\t", "-", "\xE2\x80\x93" /* – */, "\xE2\x80\x94" /* — */, " \xE2\x80\x94 ", "\t-"};
  // A none passes whatever the kind, so each one is tried against all five kinds.
  for (Kind kind : {Kind::kSnils, Kind::kInn, Kind::kOgrn, Kind::kOgrnip, Kind::kCadastralNumber}) {
    for (const char* none : nones) {
      EXPECT_EQ(CheckParticular(kind, none), kValid) << static_cast<int>(kind) << ": " << none;
    }
    // Two dashes, or a dash with a digit, are no "none".
    EXPECT_NE(CheckParticular(kind, "--"), kValid) << static_cast<int>(kind);
    // Only a single dash, with nothing but blanks around it, reads as none. "--" and an em dash
    // followed by a digit must each bring some finding, though these rows name no reason.
    EXPECT_NE(CheckParticular(kind,
                              "\xE2\x80\x94"
                              "1"),
              kValid)
        << static_cast<int>(kind);
  }
}

// ParticularFindingText is given the value as written and quotes it unchanged, a no-break space
// included. Its text has no "line N:" before it; the programs' lines add that. The wording follows
// the finding: "check digit … it would be" for one digit, "check digits … they would be" for the
// two of a 12-digit INN, and the OGRNIP's name for a 15-digit value on an OGRN line.
TEST(Particulars, FindingWording) {
  struct Wording {
    Kind kind;
    const char* value;
    const char* text;
  };
  const Wording wordings[] = {
      {Kind::kSnils, "642-709-548 08",
       "the SNILS 642-709-548 08 fails its check number (it would be 07)"},
      {Kind::kSnils, "642-709-548",
       "642-709-548 is not a SNILS (it has 11 digits, written XXX-XXX-XXX YY)"},
      {Kind::kInn, "7707083894", "the INN 7707083894 fails its check digit (it would be 3)"},
      {Kind::kInn, "500100732258",
       "the INN 500100732258 fails its check digits (they would be 59)"},
      {Kind::kInn, "77070838", "77070838 is not an INN (it has 10 or 12 digits)"},
      {Kind::kOgrn, "1022500001328",
       "the OGRN 1022500001328 fails its check digit (it would be 5)"},
      {Kind::kOgrn, "304500116000158",
       "the OGRNIP 304500116000158 fails its check digit (it would be 7)"},
      {Kind::kOgrn, "10225", "10225 is not an OGRN (it has 13 digits, an OGRNIP 15)"},
      {Kind::kOgrnip, "10225", "10225 is not an OGRNIP (it has 15 digits)"},
      {Kind::kCadastralNumber, "77:01:00010:1234",
       "77:01:00010:1234 is not a cadastral number (the quarter has 6 or 7 digits)"},
      {Kind::kCadastralNumber, "77:01",
       "77:01 is not a cadastral number (it has four parts between colons, AA:BB:CCCCCC:N)"},
      {Kind::kCadastralNumber, "77:01:0001001:1234" NBSP,
       "77:01:0001001:1234" NBSP " holds a no-break space where the number has none"},
      {Kind::kCadastralNumber, "00:00:000000:0",
       "00:00:000000:0 is a placeholder of zeros, not a number"},
      {Kind::kSnils, "987 654 321 83",
       "the SNILS 987 654 321 83 passes its check, but it is customarily written 987-654-321 83 "
       "(hyphens between the groups, a plain blank before the check number)"},
  };
  for (const Wording& w : wordings) {
    const auto finding = CheckParticular(w.kind, w.value);
    // This is ASSERT, not EXPECT, because the next line dereferences the finding, which an empty
    // optional cannot give. The test stops at the first value that unexpectedly passes.
    ASSERT_TRUE(finding.has_value()) << w.value;
    EXPECT_EQ(layouts::ParticularFindingText(*finding, w.value), w.text);
  }
}

}  // namespace
