// Writing a text at a named bookmark of the active document.
#pragma once

#include <string_view>

#include "text/code_page.h"
#include "word/word_connection.h"

namespace layouts {

// How the text reaches the document: after the bookmark's range (house and flat), or typed
// over the selected bookmark (object).
enum class BookmarkWrite { kInsertAfter, kSelectAndType };

// Writes text (in the code page) at the bookmark name, or nothing when the active document has
// no such bookmark; returns whether the bookmark was there. A failure raises FillFailure naming
// the bookmark, with its cause nested.
bool InsertIntoBookmarkName(word::WordConnection& word, const text::CodePage& codePage,
                            BookmarkWrite how, std::string_view name, std::string_view text);

}  // namespace layouts
