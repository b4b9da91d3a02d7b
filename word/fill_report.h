// What a fill did not put in place, gathered while it runs and reported when it ends: values
// whose bookmark the template lacks, row pieces beyond the columns typed and, in a checking
// fill, tables and cells the template lacks, the requests that the document refuses, and where
// the data ended early; and the particulars that fail their checks, or pass with a note, in every
// fill.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace word {

class FillReport {
 public:
  enum class Kind {
    kNoBookmark,     // where: the bookmark; value: the text that found no place
    kNoTable,        // where: "table N"
    kShortRow,       // where: the table, row and column beyond the row's cells
    kDroppedPieces,  // where: the table; value: the pieces not typed
    kEarlyEnd,       // where: the section in which the data ended
    kRefused,        // where: the refusal that the fill would stop on, its place first
    // A particular (SNILS, INN, OGRN, cadastral number) that fails its check; where: why, with
    // %1 standing for the value; value: the value as the data file gives it.
    kParticular,
    // A note on a particular that passes its check (a SNILS not written XXX-XXX-XXX YY), as
    // kParticular; it is no failure and counts as none.
    kParticularNote,
  };
  struct Entry {
    Kind kind;
    long line;  // the data file's line at that moment, 0 before the first
    std::string where;
    std::string value;  // in the data file's code page
  };

  // Where the lines come from while the data file is open; without one they read 0.
  void SetLineSource(std::function<long()> currentLine) { currentLine_ = std::move(currentLine); }
  void Add(Kind kind, std::string where, std::string value = {});
  // The same for a value read from an earlier line than the current one.
  void AddAtLine(long line, Kind kind, std::string where, std::string value = {});

  const std::vector<Entry>& Entries() const { return entries_; }
  size_t Count(Kind kind) const;

 private:
  std::function<long()> currentLine_;
  std::vector<Entry> entries_;
};

}  // namespace word
