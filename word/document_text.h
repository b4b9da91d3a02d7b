// The characters a Word document can hold: what XML 1.0 allows in its text, plus the tab, the
// vertical tab (a manual line break) and the form feed (a page break) that Word turns into
// marks of their own. Every backend refuses the rest before it writes, so a value that no
// document can hold stops the fill instead of leaving a document that cannot be opened.
#pragma once

#include <string_view>

namespace word {

// Raises WordError naming the first character of text that a document cannot hold: a control
// character, a lone half of a surrogate pair, U+FFFE or U+FFFF.
void RequireDocumentText(std::u16string_view text);

}  // namespace word
