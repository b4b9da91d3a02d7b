// The fuzzers' input read as a stream of choices: bytes, small numbers, names and texts. Past
// its end every read gives zero or empty, so any input is a complete run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Mostly a small number around the first rows and columns, now and then any 32-bit value.
  int32_t Number() {
    const uint8_t kind = Byte();
    if (kind < 0xF0) return static_cast<int32_t>(kind % 8) - 1;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | Byte();
    return static_cast<int32_t>(value);
  }
  // A count of rows to add: up to 255. A count in the millions costs what it asks for, time
  // and memory in proportion, and tells nothing more.
  int32_t Count() { return static_cast<int32_t>(Byte()) - 1; }
  // One of the names, or a text of the input.
  std::u16string Name(const std::vector<std::u16string>& names) {
    const uint8_t pick = Byte();
    if (pick < names.size() * 24) return names[pick % names.size()];
    return Text();
  }
  // Up to 31 characters: Latin and Cyrillic letters, blanks, tabs and breaks, control
  // characters, and now and then any 16-bit unit (a lone surrogate among them).
  std::u16string Text() {
    static constexpr std::u16string_view kAlphabet =
        u"aZ0; =<>&\"'\u00A0\u0410\u044F\u0401\u2116\t\v\f\r\n\r\n\x01\x1F";
    std::u16string text;
    for (size_t length = Byte() % 32; length > 0 && !Empty(); --length) {
      const uint8_t c = Byte();
      if (c < 0xF8) {
        text += kAlphabet[c % kAlphabet.size()];
      } else {
        text += static_cast<char16_t>((Byte() << 8) | Byte());
      }
    }
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzzing
