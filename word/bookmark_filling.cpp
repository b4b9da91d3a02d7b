#include "word/bookmark_filling.h"

#include <string>

#include "i18n/translation.h"

namespace word {

bool InsertIntoBookmarkName(WordConnection& word, const CodePage& codePage, BookmarkWrite how,
                            std::string_view name, std::string_view text) {
  try {
    const std::u16string wideName = codePage.ToUtf16(name);
    if (!word.BookmarksExists(wideName)) return false;
    const std::u16string wideText = codePage.ToUtf16(text);
    if (how == BookmarkWrite::kInsertAfter) {
      word.BookmarkRangeInsertAfter(wideName, wideText);
    } else {
      word.BookmarkSelect(wideName);
      word.SelectionTypeText(wideText);
    }
    return true;
  } catch (const std::exception& e) {
    throw WordError(i18n::Tr("bookmark \"%1\": %2", {name, e.what()}));
  }
}

}  // namespace word
