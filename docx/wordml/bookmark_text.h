// Text written at a bookmark: inserted after it, or typed over its content.
#pragma once

#include <string_view>

#include "docx/wordml/document.h"
#include "docx/wordml/text_editing.h"

namespace docx {

// The bookmark of that name; RequestError (kNoSuchMember) when the document lacks it, and
// (kCannotDo) when the template has its start without its end.
const Bookmark& RequireBookmark(const Document& document, std::string_view name);

// Range.InsertAfter: the text lands right after the end of the bookmark's content, looking
// like the text just before it (or the paragraph mark when there is none). Neither the
// bookmark nor its range grows over the new text, so a second insertion lands before the
// first. Returns the point after the inserted text.
Point InsertAfterBookmark(Document& document, const Bookmark& bookmark, std::string_view text);

// Typing over the selected bookmark. A bookmark with content loses it, and the bookmark
// itself goes, as in Word: the new text looks like the first character of the old content.
// An empty bookmark stays, and the text follows it. Returns the point after the text.
Point TypeOverBookmark(Document& document, const Bookmark& bookmark, std::string_view text,
                       std::optional<bool> subscript);

}  // namespace docx
