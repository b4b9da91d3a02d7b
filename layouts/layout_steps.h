// The small steps that the house, flat and object layouts are made of.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "layouts/layout.h"
#include "layouts/particulars.h"

namespace layouts {

// Reads the next line, then lets pending messages be processed: the read that feeds a write.
const std::string& ReadValueLine(FillContext& fill);

// Inserts text after the bookmark (house and flat), or writes nothing when it is missing.
void InsertAfterBookmark(FillContext& fill, std::string_view bookmark, std::string_view text);
// Inserts a particular after its bookmark, as InsertAfterBookmark, and notes in the fill's
// report what the check of its kind finds. The value stands as given either way.
void InsertParticular(FillContext& fill, std::string_view bookmark, ParticularKind kind,
                      std::string_view text);
// Notes in the fill's report a particular of the data file that fails the check of its kind,
// or passes it with a note, at the line of the value in hand (ValueLine); a value that gives
// none (empty, blanks, a dash) is not checked. A value that the code page does not read is no
// particular, and is shown as every value is ("<0x98>"); the check never stops the fill.
void CheckParticularLine(FillContext& fill, ParticularKind kind, std::string_view value);
// Notes in the fill's report a text that found no place, because its bookmark is missing.
void NoteNoBookmark(FillContext& fill, std::string_view bookmark, std::string_view text);

// One table section: its marker text, whether only the option flag "1" takes it, the table its
// row lines go to and how many columns are typed.
struct TableSectionStep {
  std::string_view markerText;
  bool onlyWithOptionFlag;
  int table;
  int columns;
};

bool OptionFlagIsOne(const FillContext& fill);

// The section search for the marker text. False ends the fill.
bool SearchSection(FillContext& fill, std::string_view markerText);
// The table filler for the section just found. False ends the fill.
bool FillSection(FillContext& fill, const TableSectionStep& step, size_t cellValueCount);

// The characteristics block: one line after another, each read, messages processed, then
// inserted after its bookmark; an empty name passes over its line. afterLine sees each line
// (numbered from 1) once it has been handled.
void FillCharacteristics(
    FillContext& fill, std::span<const std::string_view> bookmarks,
    const std::function<void(size_t number, const std::string& line)>& afterLine);

// A constant of the program, written in UTF-8 here, in the fill's code page.
std::string Local(const FillContext& fill, std::string_view utf8);

}  // namespace layouts
