// The particulars' rules on the numbers their public descriptions quote and on the cases around
// each rule's edges; the wording in English (the tests choose no language).
#include "layouts/particulars.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using layouts::CheckParticular;
using layouts::ParticularFailure;
using layouts::ParticularKind;
using layouts::ParticularReason;

using Kind = ParticularKind;
using Reason = ParticularReason;

struct Case {
  const char* about;
  Kind kind;
  const char* value;
  std::optional<ParticularFailure> expected;  // nothing: valid
};

const std::optional<ParticularFailure> kValid;

std::optional<ParticularFailure> Fails(Kind kind, Reason reason, std::string expected = {}) {
  return ParticularFailure{kind, reason, std::move(expected)};
}

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(CheckParticular(c.kind, c.value), c.expected) << c.about << ": " << c.value;
  }
}

TEST(Particulars, Snils) {
  ExpectCases({
      {"quoted valid", Kind::kSnils, "112-233-445 95", kValid},
      {"quoted valid, leading zero", Kind::kSnils, "010-242-368 77", kValid},
      {"quoted invalid", Kind::kSnils, "010-242-368 00",
       Fails(Kind::kSnils, Reason::kCheckDigits, "77")},
      {"sum 209 above 101: remainder 7", Kind::kSnils, "642-709-548 08",
       Fails(Kind::kSnils, Reason::kCheckDigits, "07")},
      {"dash before the check number", Kind::kSnils, "112-233-445-95", kValid},
      {"bare digits", Kind::kSnils, "11223344595", kValid},
      {"bare digits, wrong check", Kind::kSnils, "11223344596",
       Fails(Kind::kSnils, Reason::kCheckDigits, "95")},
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
      {"nine digits", Kind::kSnils, "112-233-445 9", Fails(Kind::kSnils, Reason::kShape)},
      {"ten bare digits", Kind::kSnils, "1122334459", Fails(Kind::kSnils, Reason::kShape)},
      {"blank between the groups", Kind::kSnils, "112 233 445 95",
       Fails(Kind::kSnils, Reason::kShape)},
      {"no separator before the check", Kind::kSnils, "112-233-44595",
       Fails(Kind::kSnils, Reason::kShape)},
      {"a letter for a digit", Kind::kSnils, "112-233-44O 95", Fails(Kind::kSnils, Reason::kShape)},
      {"trailing blank", Kind::kSnils, "112-233-445 95 ", Fails(Kind::kSnils, Reason::kShape)},
  });
}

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
  });
}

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
  });
}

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
      {"trailing blank", k, "77:01:0001001:1234 ", Fails(k, Reason::kBlank)},
  });
}

TEST(Particulars, FailureWording) {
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
  };
  for (const Wording& w : wordings) {
    const auto failure = CheckParticular(w.kind, w.value);
    ASSERT_TRUE(failure.has_value()) << w.value;
    EXPECT_EQ(layouts::ParticularFailureText(*failure, w.value), w.text);
  }
}

}  // namespace
