// The particulars that the registry rejects for one wrong digit, checked as the data file gives
// them: SNILS, INN and OGRN (OGRNIP) numbers by their check digits, cadastral numbers by their
// shape. A value is checked on its bytes: the digits, dashes, colons and blanks it is written
// with are ASCII in every code page the data files come in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace layouts {

enum class ParticularKind {
  kSnils,            // 11 digits: XXX-XXX-XXX YY, XXX-XXX-XXX-YY or bare
  kInn,              // an organisation's of 10 digits, a person's or an entrepreneur's of 12
  kOgrn,             // an organisation's OGRN of 13 digits, or an entrepreneur's OGRNIP of 15
  kOgrnip,           // an entrepreneur's OGRNIP, 15 digits only
  kCadastralNumber,  // AA:BB:CCCCCC(C):N..., or 0:0:0:N... in the all-Russian district
};

enum class ParticularReason {
  kShape,        // a SNILS, INN, OGRN or OGRNIP not written in a shape of its kind
  kCheckDigits,  // written well, but the check digits are not those its other digits give
  // A cadastral number's shape, tested in this order:
  kBlank,               // it holds a blank
  kParts,               // it is not four parts between colons
  kAllRussianDistrict,  // it starts with district 0 but is not 0:0:0:N...
  kDistrict,            // the first part is not 2 digits
  kArea,                // the second part is not 2 digits
  kQuarter,             // the third part is not 6 or 7 digits
  kNumberInQuarter,     // the fourth part is not 1 or more digits
};

// Why a value is not a particular of its kind, as data for the wording.
struct ParticularFailure {
  // What the value was read as: the kind checked, except that an OGRN of 15 digits is an OGRNIP.
  ParticularKind kind;
  ParticularReason reason;
  // kCheckDigits: the check digits that the other digits give, as the value would end ("07" for
  // a SNILS, one digit for an INN of 10 digits, an OGRN or an OGRNIP, two for an INN of 12).
  std::string expected;

  bool operator==(const ParticularFailure&) const = default;
};

// Nothing when the value is a valid particular of the kind, else why it is not.
std::optional<ParticularFailure> CheckParticular(ParticularKind kind, std::string_view value);

// The failure in the user's language, naming the value as the caller shows it (converted to the
// program's character set): "the SNILS 642-709-548 08 fails its check number (it would be 07)".
std::string ParticularFailureText(const ParticularFailure& failure, std::string_view shownValue);

}  // namespace layouts
