// What the batch run hands to the layout of its program, and what the layout reports back.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "datafile/data_file.h"
#include "text/code_page.h"
#include "word/fill_report.h"
#include "word/word_connection.h"

namespace layouts {

// Handles every waiting window message and returns; the console front's does nothing.
using ProcessMessages = std::function<void()>;
// Today's date in the user's short date format, as text in the code page.
using Today = std::function<std::string()>;

struct FillContext {
  datafile::DataFile& data;
  word::WordConnection& word;
  const text::CodePage& codePage;
  ProcessMessages processMessages;
  Today today;
  std::string optionFlag;  // argument 2; compared with "1" exactly
  // Where the values that found no place are noted; none is kept without it.
  word::FillReport* report = nullptr;
  // The data file's line of a value held while later lines were read, as long as it is being
  // written; 0 while the value in hand is the current line's.
  long heldLine = 0;
};

// The data file's line of the value in hand, which a finding or a failure names.
inline long ValueLine(const FillContext& fill) {
  return fill.heldLine != 0 ? fill.heldLine : fill.data.LineNumber();
}

enum class LayoutEnd {
  kComplete,   // the last value was written
  kEarlyStop,  // a section search or a table section met the end of data or an empty line
};

// A program's layout: reads the data file in its fixed order and writes the document.
// Every failure leaves it as an exception.
using Layout = LayoutEnd (*)(FillContext& fill);

}  // namespace layouts
