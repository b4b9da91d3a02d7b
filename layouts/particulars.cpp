/*
 * Checks a data file's particulars (SNILS, INN, OGRN or OGRNIP, cadastral number) and turns a
 * finding into a message. CheckParticular trims spaces and tabs, passes over an empty value or a
 * dash, and sends the rest to the check for its kind. Each check tests the shape first, then for a
 * placeholder of zeros, then (except for the cadastral number) the check digits. The result is a
 * ParticularFinding with its reason and, where one applies, the expected text.
 * ParticularFindingText maps the reason, and for shape and check digits also the kind, to one
 * translated sentence.
 */
#include "layouts/particulars.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "i18n/translation.h"

namespace layouts {
namespace {

using i18n::Tr;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsDigit);
}

// Expects digits[i] to be an ASCII digit; each caller has checked this first.
int Digit(std::string_view digits, size_t i) {
  return digits[i] - '0';
}

std::optional<ParticularFinding> Fails(ParticularKind kind, ParticularReason reason,
                                       std::string expected = {}) {
  return ParticularFinding{kind, reason, std::move(expected)};
}

// In UTF-8, as the value is checked.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
// The dashes a data file writes for "none": the hyphen-minus, the en dash and the em dash.
constexpr std::array<std::string_view, 3> kDashes = {"-", "\xE2\x80\x93", "\xE2\x80\x94"};

// Only a space and a tab count as blanks. A no-break space before or after a value stays in it,
// and the shape checks then report it as kNoBreakSpace.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The value without the blanks before and after it (a data file pads its values).
std::string_view WithoutBlanksAround(std::string_view value) {
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  return value;
}

// Example: " – " trims to the en dash and gives none, while "--" is not in kDashes and goes on to
// the check.
bool GivesNone(std::string_view trimmed) {
  return trimmed.empty() || std::find(kDashes.begin(), kDashes.end(), trimmed) != kDashes.end();
}

bool HoldsNoBreakSpace(std::string_view value) {
  return value.find(kNoBreakSpace) != std::string_view::npos;
}

// A value not in the shape of its kind: a no-break space is told as such, as it looks like a
// blank that belongs there.
std::optional<ParticularFinding> NotInShape(ParticularKind kind, std::string_view value) {
  return Fails(
      kind, HoldsNoBreakSpace(value) ? ParticularReason::kNoBreakSpace : ParticularReason::kShape);
}

bool AllZeros(std::string_view digits) {
  return digits.find_first_not_of('0') == std::string_view::npos;
}

// A SNILS as written: its 11 digits, and whether it is written XXX-XXX-XXX YY.
struct SnilsSpelling {
  std::string digits;
  bool customary = true;
};

// The separator that stands at the start of rest: a hyphen, a run of blanks (spaces and tabs),
// a no-break space, or nothing.
std::string_view SnilsSeparator(std::string_view rest) {
  // A hyphen counts as one character only, so "112--233" leaves a hyphen where the next group
  // should start, and the read fails.
  if (rest.starts_with("-")) return rest.substr(0, 1);
  if (rest.starts_with(kNoBreakSpace)) return kNoBreakSpace;
  size_t blanks = 0;
  while (blanks < rest.size() && IsBlank(rest[blanks])) ++blanks;
  return rest.substr(0, blanks);
}

// The SNILS in its groups of 3, 3, 3 and 2 digits, each group after the first behind a hyphen,
// a run of blanks, a no-break space or nothing; nothing when the value is not so written.
std::optional<SnilsSpelling> ReadSnils(std::string_view value) {
  constexpr std::array<size_t, 4> kGroups = {3, 3, 3, 2};
  SnilsSpelling snils;
  size_t at = 0;
  for (size_t g = 0; g < kGroups.size(); ++g) {
    if (g > 0) {
      const std::string_view separator = SnilsSeparator(value.substr(at));
      // Customary means a hyphen before groups 2 and 3 and exactly one space before the check
      // number. For example, "112 233 445 95" reads but is not customary.
      snils.customary = snils.customary && separator == (g < 3 ? "-" : " ");
      at += separator.size();
    }
    const std::string_view group = value.substr(at, kGroups[g]);
    if (group.size() != kGroups[g] || !AllDigits(group)) return std::nullopt;
    snils.digits += group;
    at += group.size();
  }
  // Anything left after the eleventh digit, such as a twelfth digit, means the value is no SNILS.
  if (at != value.size()) return std::nullopt;
  return snils;
}

std::string CustomarySnils(std::string_view digits) {
  return std::string(digits.substr(0, 3)) + "-" + std::string(digits.substr(3, 3)) + "-" +
         std::string(digits.substr(6, 3)) + " " + std::string(digits.substr(9, 2));
}

// The numbers up to 001-001-998 were given out before the check number and carry none.
constexpr uint32_t kLastSnilsWithoutCheck = 1001998;

std::optional<ParticularFinding> CheckSnils(std::string_view value) {
  const std::optional<SnilsSpelling> snils = ReadSnils(value);
  if (!snils) return NotInShape(ParticularKind::kSnils, value);
  const std::string& digits = snils->digits;
  // No SNILS has the number 000-000-000, whatever its check number.
  if (AllZeros(digits.substr(0, 9))) {
    return Fails(ParticularKind::kSnils, ParticularReason::kPlaceholder);
  }
  uint32_t number = 0;
  int sum = 0;
  for (size_t i = 0; i < 9; ++i) {
    number = number * 10 + Digit(digits, i);
    sum += Digit(digits, i) * static_cast<int>(9 - i);
  }
  // Numbers up to kLastSnilsWithoutCheck skip the check-number test but can still get the spelling
  // note.
  if (number > kLastSnilsWithoutCheck) {
    // Worked example: 112-233-445 gives 1·9+1·8+2·7+2·6+3·5+3·4+4·3+4·2+5·1 = 95, which is under
    // 100, so the check number is "95". A sum of 100 or of 101 gives "00", and a sum of 205 gives
    // 205 % 101 = 3, written "03".
    int check = sum < 100 ? sum : sum % 101;
    if (check == 100) check = 0;
    const std::string expected = {static_cast<char>('0' + check / 10),
                                  static_cast<char>('0' + check % 10)};
    if (digits.substr(9) != expected) {
      return Fails(ParticularKind::kSnils, ParticularReason::kCheckDigits, expected);
    }
  }
  // The spelling note is reached only after the number has passed its check, so a wrong number is
  // never reported as a mere spelling matter.
  if (snils->customary) return std::nullopt;
  return ParticularFinding{ParticularKind::kSnils, ParticularReason::kCustomarySpelling,
                           CustomarySnils(digits)};
}

// (Σ wᵢdᵢ mod 11) mod 10 over the first weights.size() digits.
template <size_t N>
char InnCheckDigit(std::string_view digits, const std::array<int, N>& weights) {
  int sum = 0;
  for (size_t i = 0; i < N; ++i) sum += weights[i] * Digit(digits, i);
  // Example: a sum of 32 gives 32 % 11 = 10, then 10 % 10 = 0, so the digit is '0'.
  return static_cast<char>('0' + sum % 11 % 10);
}

constexpr std::array<int, 9> kInn10Weights = {2, 4, 10, 3, 5, 9, 4, 6, 8};
constexpr std::array<int, 10> kInn12Weights11 = {7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
constexpr std::array<int, 11> kInn12Weights12 = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};

std::optional<ParticularFinding> CheckInn(std::string_view value) {
  if ((value.size() != 10 && value.size() != 12) || !AllDigits(value)) {
    return NotInShape(ParticularKind::kInn, value);
  }
  // Without this test all zeros would pass, because a sum of 0 gives the check digit 0.
  if (AllZeros(value)) return Fails(ParticularKind::kInn, ParticularReason::kPlaceholder);
  std::string expected;
  if (value.size() == 10) {
    expected = InnCheckDigit(value, kInn10Weights);
  } else {
    // Digit 12 is computed over the first eleven as they should be.
    std::string digits(value.substr(0, 10));
    digits += InnCheckDigit(digits, kInn12Weights11);
    // The weights run over the value's ten digits plus the computed eleventh, so the reported pair
    // is what both check digits would be.
    digits += InnCheckDigit(digits, kInn12Weights12);
    expected = digits.substr(10);
  }
  // expected holds one digit for a 10-digit INN and two for a 12-digit INN, and it is compared
  // with that many digits at the end; CheckText chooses its wording by the same size.
  if (value.substr(value.size() - expected.size()) == expected) return std::nullopt;
  return Fails(ParticularKind::kInn, ParticularReason::kCheckDigits, expected);
}

// The last digit of the number before the check digit, modulo the divisor.
std::optional<ParticularFinding> CheckRegistrationNumber(ParticularKind kind,
                                                         std::string_view digits, int divisor) {
  if (AllZeros(digits)) return Fails(kind, ParticularReason::kPlaceholder);
  uint64_t number = 0;  // 14 digits at most
  for (size_t i = 0; i + 1 < digits.size(); ++i) number = number * 10 + Digit(digits, i);
  // For an OGRN, the first 12 digits as a number are taken modulo 11, and a remainder of 10
  // becomes 0 through the final % 10. For an OGRNIP, the first 14 digits are taken modulo 13, and
  // remainders 10 to 12 become 0 to 2.
  const std::string expected(1, static_cast<char>('0' + number % divisor % 10));
  if (digits.back() == expected[0]) return std::nullopt;
  return Fails(kind, ParticularReason::kCheckDigits, expected);
}

std::optional<ParticularFinding> CheckOgrn(ParticularKind kind, std::string_view value) {
  const bool digitsOnly = AllDigits(value);
  // A 15-digit value is checked as an OGRNIP whichever of the two kinds was asked for, and the
  // finding carries kOgrnip. A 13-digit value asked for as kOgrnip is not in shape.
  if (kind == ParticularKind::kOgrn && value.size() == 13 && digitsOnly) {
    return CheckRegistrationNumber(ParticularKind::kOgrn, value, 11);
  }
  if (value.size() == 15 && digitsOnly) {
    return CheckRegistrationNumber(ParticularKind::kOgrnip, value, 13);
  }
  return NotInShape(kind, value);
}

std::vector<std::string_view> SplitAtColons(std::string_view value) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Example: "a::b:" splits into "a", "", "b" and "", and a value with no colon gives one part.
  for (size_t colon; (colon = value.find(':', start)) != std::string_view::npos;
       start = colon + 1) {
    parts.push_back(value.substr(start, colon - start));
  }
  parts.push_back(value.substr(start));
  return parts;
}

bool DigitsOfLength(std::string_view part, size_t least, size_t most) {
  return part.size() >= least && part.size() <= most && AllDigits(part);
}

std::optional<ParticularReason> CadastralShapeFault(std::string_view value) {
  if (HoldsNoBreakSpace(value)) return ParticularReason::kNoBreakSpace;
  // The first fault found is the one reported, in this order: a no-break space, a blank, the count
  // of parts, then the parts from left to right.
  if (value.find_first_of(" \t") != std::string_view::npos) return ParticularReason::kBlank;
  const std::vector<std::string_view> parts = SplitAtColons(value);
  if (parts.size() != 4) return ParticularReason::kParts;
  // A district of "0" requires the next two parts to be "0" and skips the length checks for
  // district, area and quarter. For example, "0:0:0:5" passes and "0:1:0:5" does not.
  if (parts[0] == "0") {
    if (parts[1] != "0" || parts[2] != "0") return ParticularReason::kAllRussianDistrict;
  } else if (!DigitsOfLength(parts[0], 2, 2)) {
    return ParticularReason::kDistrict;
  } else if (!DigitsOfLength(parts[1], 2, 2)) {
    return ParticularReason::kArea;
  } else if (!DigitsOfLength(parts[2], 6, 7)) {
    return ParticularReason::kQuarter;
  }
  // The last part has no upper length limit; an empty last part, as in "77:01:0001001:", fails.
  if (!DigitsOfLength(parts[3], 1, std::string_view::npos)) {
    return ParticularReason::kNumberInQuarter;
  }
  // Four parts of digits and colons only: all zeros is a placeholder.
  if (value.find_first_not_of("0:") == std::string_view::npos) {
    return ParticularReason::kPlaceholder;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ParticularFinding> CheckParticular(ParticularKind kind, std::string_view utf8Value) {
  // Every check sees this trimmed view. The message is built later from whatever shown value the
  // caller passes.
  const std::string_view value = WithoutBlanksAround(utf8Value);
  if (GivesNone(value)) return std::nullopt;
  switch (kind) {
    case ParticularKind::kSnils:
      return CheckSnils(value);
    case ParticularKind::kInn:
      return CheckInn(value);
    case ParticularKind::kOgrn:
    case ParticularKind::kOgrnip:
      return CheckOgrn(kind, value);
    case ParticularKind::kCadastralNumber:
      if (const auto reason = CadastralShapeFault(value)) return Fails(kind, *reason);
      return std::nullopt;
  }
  return std::nullopt;
}

namespace {

// Used only for kShape. The cadastral kind falls through to the general sentence, because
// CadastralShapeFault reports its own reasons and never kShape.
std::string ShapeText(ParticularKind kind, std::string_view value) {
  switch (kind) {
    case ParticularKind::kSnils:
      return Tr("%1 is not a SNILS (it has 11 digits, written XXX-XXX-XXX YY)", {value});
    case ParticularKind::kInn:
      return Tr("%1 is not an INN (it has 10 or 12 digits)", {value});
    case ParticularKind::kOgrn:
      return Tr("%1 is not an OGRN (it has 13 digits, an OGRNIP 15)", {value});
    case ParticularKind::kOgrnip:
      return Tr("%1 is not an OGRNIP (it has 15 digits)", {value});
    case ParticularKind::kCadastralNumber:
      break;
  }
  return Tr("%1 is not a cadastral number", {value});
}

std::string CheckText(const ParticularFinding& finding, std::string_view value) {
  const std::string_view expected = finding.expected;
  switch (finding.kind) {
    case ParticularKind::kSnils:
      return Tr("the SNILS %1 fails its check number (it would be %2)", {value, expected});
    case ParticularKind::kInn:
      if (expected.size() == 2) {
        return Tr("the INN %1 fails its check digits (they would be %2)", {value, expected});
      }
      return Tr("the INN %1 fails its check digit (it would be %2)", {value, expected});
    case ParticularKind::kOgrn:
      return Tr("the OGRN %1 fails its check digit (it would be %2)", {value, expected});
    case ParticularKind::kOgrnip:
      return Tr("the OGRNIP %1 fails its check digit (it would be %2)", {value, expected});
    case ParticularKind::kCadastralNumber:
      break;
  }
  return Tr("%1 is not a cadastral number", {value});
}

}  // namespace

std::string ParticularFindingText(const ParticularFinding& finding, std::string_view shownValue) {
  // shownValue stands for the value in every sentence, so the caller decides how the value
  // appears; CheckParticularLine passes "%1".
  const std::string_view v = shownValue;
  switch (finding.reason) {
    case ParticularReason::kShape:
      return ShapeText(finding.kind, v);
    case ParticularReason::kNoBreakSpace:
      return Tr("%1 holds a no-break space where the number has none", {v});
    case ParticularReason::kPlaceholder:
      return Tr("%1 is a placeholder of zeros, not a number", {v});
    case ParticularReason::kCheckDigits:
      return CheckText(finding, v);
    case ParticularReason::kBlank:
      return Tr("%1 is not a cadastral number (it is written without blanks)", {v});
    case ParticularReason::kParts:
      return Tr("%1 is not a cadastral number (it has four parts between colons, AA:BB:CCCCCC:N)",
                {v});
    case ParticularReason::kAllRussianDistrict:
      return Tr("%1 is not a cadastral number (in the all-Russian district it is 0:0:0:N)", {v});
    case ParticularReason::kDistrict:
      return Tr("%1 is not a cadastral number (the district has 2 digits)", {v});
    case ParticularReason::kArea:
      return Tr("%1 is not a cadastral number (the area has 2 digits)", {v});
    case ParticularReason::kQuarter:
      return Tr("%1 is not a cadastral number (the quarter has 6 or 7 digits)", {v});
    case ParticularReason::kNumberInQuarter:
      return Tr("%1 is not a cadastral number (the number after the quarter has 1 or more digits)",
                {v});
    case ParticularReason::kCustomarySpelling:
      // Here finding.expected is the customary spelling built by CustomarySnils, for example
      // "112-233-445 95".
      return Tr(
          "the SNILS %1 passes its check, but it is customarily written %2 (hyphens between "
          "the groups, a plain blank before the check number)",
          {v, finding.expected});
  }
  return Tr("%1 is not a cadastral number", {v});
}

}  // namespace layouts
