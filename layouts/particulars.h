// The particulars that the registry rejects for one wrong digit, checked as the data file gives
// them: SNILS, INN and OGRN (OGRNIP) numbers by their check digits, cadastral numbers by their
// shape. A value is checked in UTF-8, converted from the data file's code page: the digits,
// colons, hyphens and blanks are ASCII in every code page, but the dashes that stand for "none"
// and the no-break space are not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace layouts {

enum class ParticularKind {
  kSnils,            // 11 digits, customarily XXX-XXX-XXX YY
  kInn,              // an organisation's of 10 digits, a person's or an entrepreneur's of 12
  kOgrn,             // an organisation's OGRN of 13 digits, or an entrepreneur's OGRNIP of 15
  kOgrnip,           // an entrepreneur's OGRNIP, 15 digits only
  kCadastralNumber,  // AA:BB:CCCCCC(C):N..., or 0:0:0:N... in the all-Russian district
};

enum class ParticularReason {
  kShape,         // a SNILS, INN, OGRN or OGRNIP not written in a shape of its kind
  kNoBreakSpace,  // a no-break space where the number has none (it is not trimmed as a blank)
  kPlaceholder,   // written well, but all zeros: a placeholder, no number
  kCheckDigits,   // written well, but the check digits are not those its other digits give
  // A cadastral number's shape, tested in this order:
  kBlank,               // it holds a blank between its first and last character
  kParts,               // it is not four parts between colons
  kAllRussianDistrict,  // it starts with district 0 but is not 0:0:0:N...
  kDistrict,            // the first part is not 2 digits
  kArea,                // the second part is not 2 digits
  kQuarter,             // the third part is not 6 or 7 digits
  kNumberInQuarter,     // the fourth part is not 1 or more digits
  // Not a failure: a valid SNILS written otherwise than XXX-XXX-XXX YY.
  kCustomarySpelling,
};

// Why a value is not a particular of its kind, or a note on a valid one, as data for the wording.
struct ParticularFinding {
  // What the value was read as: the kind checked, except that an OGRN of 15 digits is an OGRNIP.
  ParticularKind kind;
  ParticularReason reason;
  // kCheckDigits: the check digits that the other digits give, as the value would end ("07" for
  // a SNILS, one digit for an INN of 10 digits, an OGRN or an OGRNIP, two for an INN of 12).
  // kCustomarySpelling: the value as it is customarily written ("987-654-321 83").
  std::string expected;

  // A note tells of a valid value; it is no failure.
  bool IsNote() const { return reason == ParticularReason::kCustomarySpelling; }
  bool operator==(const ParticularFinding&) const = default;
};

// Nothing when the value is a valid particular of the kind written as it customarily is, or
// when it gives none: it is empty, blanks only, or a dash ("-", "–" or "—"); else why it fails,
// or a note. Blanks (spaces and tabs) around the value are no part of the number.
std::optional<ParticularFinding> CheckParticular(ParticularKind kind, std::string_view utf8Value);

// The finding in the user's language, naming the value as the caller shows it (converted to the
// program's character set): "the SNILS 642-709-548 08 fails its check number (it would be 07)".
std::string ParticularFindingText(const ParticularFinding& finding, std::string_view shownValue);

}  // namespace layouts
