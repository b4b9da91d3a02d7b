/*
 * Finds the document that requests address and keeps what it offers in `active`: the model, view
 * cursor, cursor properties, bookmarks and, once asked for, the table order. Current refreshes
 * that cache whenever the addressed component changes. Changing is the way in for requests that
 * modify the document: the first call locks the model's controllers and records when the fill
 * started, and the lock holds until UnlockViews. ShowProgress draws the rows-written line only
 * while views are locked, and EndProgress closes it.
 */
#include "backends/writer/writer_session.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>

#include "i18n/translation.h"
#include "text/bookmark_name.h"
#include "word/word_connection.h"

namespace word::writer {
namespace {

using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;
using uno_office::ToOUString;
using uno_office::ToUtf8;

using messages::kNoDocument;
using messages::kNoSuchMember;

}  // namespace

// Uses `opened` once Documents.Open has set it, otherwise whatever the desktop shows now; the
// cached set is returned as long as that component stays the same.
Session::Active& Session::Current() {
  const Reference<css::lang::XComponent> component =
      opened.is() ? opened : desktop->getCurrentComponent();
  // The bridge hands out one proxy per office object, so the same document compares equal.
  if (component.is() && component.get() == active.component.get()) return active;
  // Cleared first, so that if any lookup below throws, nothing of the previous document stays
  // cached and the next call looks everything up again.
  active = Active{};
  const Reference<css::frame::XModel> model(component, UNO_QUERY);
  if (!model.is() || !Reference<css::text::XTextDocument>(model, UNO_QUERY).is()) {
    throw WordError(kNoDocument);
  }
  const Reference<css::text::XTextViewCursorSupplier> views(model->getCurrentController(),
                                                            UNO_QUERY);
  if (!views.is()) throw WordError(kNoDocument);
  // Built in a local and moved in only at the end, so `active` never holds a partly filled set.
  Active found;
  found.model = model;
  found.cursor = views->getViewCursor();
  // A view cursor without properties or a model without bookmarks raises a UNO exception here, not
  // a WordError.
  found.cursorProperties.set(found.cursor, UNO_QUERY_THROW);
  found.bookmarks =
      Reference<css::text::XBookmarksSupplier>(model, UNO_QUERY_THROW)->getBookmarks();
  found.component = component;
  active = std::move(found);
  return active;
}

Reference<css::frame::XFrame> Session::Frame() {
  const Reference<css::frame::XController> controller = Document()->getCurrentController();
  if (!controller.is()) throw WordError(kNoDocument);
  return controller->getFrame();
}

// Only the first call locks and sets fillStart; later calls just return the current set, so the
// views are unlocked once however many requests came before.
Session::Active& Session::Changing() {
  Active& current = Current();
  if (!locked.is()) {
    current.model->lockControllers();
    locked = current.model;
    fillStart = std::chrono::steady_clock::now();
  }
  return current;
}

// `locked` is empty before unlockControllers runs, so a throw from it leaves no second unlock
// pending.
void Session::UnlockViews() {
  if (!locked.is()) return;
  Reference<css::frame::XModel> model = std::move(locked);
  locked.clear();
  model->unlockControllers();
}

// The exact name is tried first; otherwise the first element name whose folded form equals the
// folded request wins, so "Name" finds a bookmark called "NAME".
Reference<css::text::XTextContent> Session::FindBookmark(std::u16string_view name) {
  const Reference<css::container::XNameAccess> bookmarks = Current().bookmarks;
  const OUString exact = ToOUString(name);
  if (bookmarks->hasByName(exact)) {
    return Reference<css::text::XTextContent>(bookmarks->getByName(exact), UNO_QUERY);
  }
  // Word matches bookmark names without regard to case.
  const std::string folded = text::FoldBookmarkName(ToUtf8(exact));
  for (const OUString& candidate : bookmarks->getElementNames()) {
    if (text::FoldBookmarkName(ToUtf8(candidate)) == folded) {
      return Reference<css::text::XTextContent>(bookmarks->getByName(candidate), UNO_QUERY);
    }
  }
  return {};
}

Reference<css::text::XTextRange> Session::BookmarkRange(std::u16string_view name) {
  // Called for its lock alone; FindBookmark then reads the bookmarks of the same cached set.
  Changing();
  const Reference<css::text::XTextContent> bookmark = FindBookmark(name);
  if (!bookmark.is()) throw WordError(kNoSuchMember);
  return bookmark->getAnchor();
}

// Static so that it can fill the cache of a given set; because Current replaces `active` on a
// change of document, the cached order goes with it.
const std::vector<Reference<css::text::XTextTable>>& Session::Tables(Active& current) {
  if (current.tables) return *current.tables;
  // The main body lists its paragraphs and its own tables in document order; nested tables
  // belong to their cells and are not among them, as in Word's Tables.
  const Reference<css::container::XEnumerationAccess> body(
      Reference<css::text::XTextDocument>(current.model, UNO_QUERY_THROW)->getText(),
      UNO_QUERY_THROW);
  std::vector<Reference<css::text::XTextTable>> tables;
  const Reference<css::container::XEnumeration> parts = body->createEnumeration();
  while (parts->hasMoreElements()) {
    Reference<css::text::XTextTable> table(parts->nextElement(), UNO_QUERY);
    if (table.is()) tables.push_back(std::move(table));
  }
  current.tables = std::move(tables);
  return *current.tables;
}

Reference<css::text::XTextTable> Session::Table(int32_t index) {
  const std::vector<Reference<css::text::XTextTable>>& tables = Tables(Changing());
  // Word's indexes start at 1: with 3 tables, 1 to 3 are valid, 0 or 4 throw, and index 2 reads
  // element 1.
  if (index < 1 || static_cast<size_t>(index) > tables.size()) throw WordError(kNoSuchMember);
  return tables[static_cast<size_t>(index - 1)];
}

std::string Session::RowsWritten() const {
  return i18n::Tr("%1 table rows written", {std::to_string(rowsAdded)});
}

// Does nothing without a stream or before the first change; the line is created once, timed from
// fillStart.
void Session::ShowProgress(std::ostream* out) {
  if (out == nullptr || !locked.is()) return;
  if (!progress) progress.emplace(out, fillStart);
  progress->Show("LibreOffice Writer: " + RowsWritten());
}

// Reset after ending, so a later ShowProgress starts a new line.
void Session::EndProgress() {
  if (progress) progress->End("LibreOffice Writer: " + RowsWritten());
  progress.reset();
}

}  // namespace word::writer
