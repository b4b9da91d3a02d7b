/*
 * Converts the bookmark name and the text to UTF-16 and writes through the Word connection, inside
 * AtBookmark, so that any failure is rethrown naming the bookmark.
 */
#include "layouts/bookmark_filling.h"

#include <string>

#include "layouts/data_text.h"
#include "layouts/fill_failure.h"

namespace layouts {

bool InsertIntoBookmarkName(word::WordConnection& word, const text::CodePage& codePage,
                            BookmarkWrite how, std::string_view name, std::string_view text) {
  return AtBookmark(name, [&] {
    const std::u16string wideName = codePage.ToUtf16(name);
    // Checked before the text is converted, so a missing bookmark never raises a code-page error.
    if (!word.BookmarksExists(wideName)) return false;
    const std::u16string wideText = DocumentText(codePage, text);
    if (how == BookmarkWrite::kInsertAfter) {
      word.BookmarkRangeInsertAfter(wideName, wideText);
    } else {
      word.BookmarkSelect(wideName);
      word.SelectionTypeText(wideText);
    }
    return true;
  });
}

}  // namespace layouts
