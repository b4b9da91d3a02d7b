// A text of the data file as Word takes it.
#pragma once

#include <string>
#include <string_view>

#include "text/code_page.h"

namespace layouts {

// The text, in the data file's code page, in UTF-16. A text that the code page does not read
// raises text::CodePageError that shows the text and names --codepage, the way out.
std::u16string DocumentText(const text::CodePage& codePage, std::string_view text);

}  // namespace layouts
