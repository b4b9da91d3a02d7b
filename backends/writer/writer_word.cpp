#include "backends/writer/writer_word.h"

#include <algorithm>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/view/XLineCursor.hpp>
#include <optional>
#include <osl/file.hxx>
#include <utility>

#include "backends/writer/table_work.h"
#include "backends/writer/uno_office.h"
#include "backends/writer/writer_session.h"
#include "backends/writer/writer_text.h"
#include "i18n/translation.h"
#include "word/word_connection.h"

namespace word {
namespace {

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

// Word's own texts for the requests that it refuses.
using messages::kBadParameter;
using messages::kNoSuchMember;

// How long a program waits for the office that it had to start.
constexpr std::chrono::seconds kOfficeStartPatience{90};

// A UNO message without the source position that LibreOffice appends to it.
std::string OfficeMessage(const OUString& message) {
  std::string text = uno_office::ToProgramText(message);
  if (const size_t at = text.find(" at ./"); at != std::string::npos) text.erase(at);
  return text.empty() ? i18n::Tr("LibreOffice refused the request") : "LibreOffice: " + text;
}

// Makes a request, turning what the office raises into Word's error for that request.
template <typename Request>
auto Guarded(Request&& request) {
  try {
    return request();
  } catch (const css::lang::DisposedException&) {
    throw WordError(i18n::Tr("LibreOffice went away: the connection to the office was closed"));
  } catch (const css::lang::IndexOutOfBoundsException&) {
    throw WordError(kNoSuchMember);
  } catch (const css::container::NoSuchElementException&) {
    throw WordError(kNoSuchMember);
  } catch (const css::uno::Exception& e) {
    throw WordError(OfficeMessage(e.Message));
  }
}

}  // namespace

// The session, the table work and the subscript setting for the text typed next.
struct WriterWord::Office {
  writer::Session session;
  writer::TableWork tables;

  // Selection.Font.Subscript for the text typed next at the insertion point; Writer would
  // apply it to the neighbouring word when set on a collapsed cursor.
  std::optional<bool> subscript;
};

WriterWord::WriterWord(std::string pipe, std::ostream* progress)
    : pipe_(std::move(pipe)), progress_(progress) {}

WriterWord::~WriterWord() {
  if (!office_) return;
  try {
    Finish();
  } catch (const std::exception& e) {
    // Finish was not called, or failed there already; the program is ending either way.
    if (progress_ != nullptr) *progress_ << "\nLibreOffice Writer: " << e.what() << "\n";
  } catch (...) {
  }
  try {
    writer::Session& session = office_->session;
    session.EndProgress();
    office_->tables.Drop();
    session.active = {};
    session.desktop.clear();
    session.context.clear();
    const Reference<css::lang::XComponent> local(session.local, UNO_QUERY);
    session.local.clear();
    if (local.is()) local->dispose();
  } catch (...) {
  }
}

std::string WriterWord::DefaultPipe() {
  return uno_office::DefaultPipeName();
}

void WriterWord::Connect() {
  auto office = std::make_unique<Office>();
  Guarded([&] {
    writer::Session& session = office->session;
    session.local = uno_office::LocalContext();
    // An office that the user started answers on the pipe, headless or not. Without a display
    // none is started: it would hold a document that no one can see or save.
    session.context = uno_office::ResolvePipe(session.local, pipe_);
    if (!session.context.is() && !uno_office::HasDisplay()) {
      throw NoDisplay(
          i18n::Tr("the filled document could not be shown: there is no display (DISPLAY and "
                   "WAYLAND_DISPLAY are not set) and no LibreOffice answers on the pipe %1",
                   {pipe_}));
    }
    if (!session.context.is()) {
      session.context = uno_office::StartAndConnect(session.local, pipe_, kOfficeStartPatience);
    }
    session.desktop = css::frame::Desktop::create(session.context);
  });
  office_ = std::move(office);
}

void WriterWord::Finish() {
  if (!office_) return;
  Office& office = *office_;
  try {
    Guarded([&] { office.tables.Settle(); });
  } catch (...) {
    try {
      office.session.UnlockViews();
    } catch (...) {
      // The failure that matters is the first.
    }
    throw;
  }
  Guarded([&] { office.session.UnlockViews(); });
}

bool WriterWord::IsConnected() const {
  return office_ != nullptr;
}

WriterWord::Office& WriterWord::Live() {
  if (!office_) throw WordError(i18n::Tr("LibreOffice is not connected"));
  return *office_;
}

void WriterWord::DocumentsOpen(std::u16string_view fileName) {
  Guarded([&] {
    const OUString url = uno_office::FileUrl(fileName);
    osl::DirectoryItem item;
    if (osl::DirectoryItem::get(url, item) != osl::FileBase::E_None) {
      throw WordError("This file could not be found.");
    }
    Live().tables.Settle();
    Live().session.UnlockViews();
    // "_default" brings a document that is already open to the front, as Word does.
    const Reference<css::lang::XComponent> document =
        Live().session.desktop->loadComponentFromURL(url, "_default", 0, {});
    if (!document.is()) {
      OUString path;
      osl::FileBase::getSystemPathFromFileURL(url, path);
      const sal_Int32 slash = path.lastIndexOf('/');
      const OUString lock = path.copy(0, slash + 1) + ".~lock." + path.copy(slash + 1) + "#";
      OUString lockUrl;
      osl::FileBase::getFileURLFromSystemPath(lock, lockUrl);
      if (osl::DirectoryItem::get(lockUrl, item) == osl::FileBase::E_None) {
        throw WordError(
            i18n::Tr("This file is in use by another office (lock file %1). Close it there, or "
                     "delete the lock file if no office has it open.",
                     {uno_office::ToProgramText(lock)}));
      }
      throw WordError(i18n::Tr("LibreOffice could not open the document."));
    }
    const Reference<css::frame::XModel> model(document, UNO_QUERY);
    // Left open all the same: it may be a document that the user had open already.
    if (!Reference<css::text::XTextDocument>(model, UNO_QUERY).is()) {
      throw WordError(i18n::Tr("The file is not a text document."));
    }
    // Every request from now on addresses this document, also when the user makes another one
    // the office's current document meanwhile.
    Live().session.opened = document;
    // The table order of the document, found once now.
    writer::Session::Tables(Live().session.Current());
  });
}

void WriterWord::ActiveDocumentActivate() {
  Guarded([&] {
    Live().tables.Settle();
    Live().session.Frame()->activate();
  });
}

void WriterWord::SetVisible(bool visible) {
  Guarded([&] {
    Live().tables.Settle();
    Live().session.Frame()->getContainerWindow()->setVisible(visible);
  });
}

void WriterWord::ApplicationActivate() {
  Guarded([&] {
    Live().tables.Settle();
    const Reference<css::awt::XTopWindow> window(Live().session.Frame()->getContainerWindow(),
                                                 UNO_QUERY);
    if (window.is()) window->toFront();
  });
}

bool WriterWord::BookmarksExists(std::u16string_view name) {
  return Guarded([&] {
    Live().tables.Settle();
    return Live().session.FindBookmark(name).is();
  });
}

void WriterWord::InsertDocumentTextAfterBookmark(std::u16string_view name,
                                                 std::u16string_view text) {
  Guarded([&] {
    Live().tables.Settle();
    const Reference<css::text::XTextRange> range = Live().session.BookmarkRange(name);
    const Reference<css::text::XText> owner = range->getText();
    // Word extends neither the range nor the bookmark over the new text, nor does a subscript
    // set for typing apply to it.
    writer::InsertText(owner, owner->createTextCursorByRange(range->getEnd()), text, std::nullopt);
  });
}

void WriterWord::BookmarkSelect(std::u16string_view name) {
  Guarded([&] {
    Live().tables.Settle();
    const Reference<css::text::XTextRange> range = Live().session.BookmarkRange(name);
    const Reference<css::text::XTextViewCursor> cursor = Live().session.ViewCursor();
    cursor->gotoRange(range->getStart(), false);
    cursor->gotoRange(range->getEnd(), true);
    Live().subscript.reset();
  });
}

int32_t WriterWord::TableRowsCount(int32_t table) {
  return Guarded([&] {
    Office& office = Live();
    return office.tables.WorkOn(office.session, table).rowCount;
  });
}

void WriterWord::TableCellSelect(int32_t table, int32_t row, int32_t column) {
  Guarded([&] {
    Office& office = Live();
    office.tables.WorkOn(office.session, table);
    office.tables.CheckCell(row, column);
    office.tables.SelectCell(row, column);
    office.subscript.reset();
  });
}

void WriterWord::TypeDocumentText(std::u16string_view text) {
  Guarded([&] {
    Office& office = Live();
    if (office.tables.HasSelectedRow() && !office.subscript.has_value() &&
        !writer::HasParagraphBreak(text)) {
      office.tables.TypeIntoCell(text);
      office.session.ShowProgress(progress_);
      return;
    }
    office.tables.Settle();
    const writer::Session::Active& current = Live().session.Changing();
    const Reference<css::text::XTextViewCursor> cursor = current.cursor;
    // Typing through the view cursor does nothing inside a table cell: type into the text that
    // holds the selection with a cursor of the document itself.
    Reference<css::text::XText> owner(current.cursorProperties->getPropertyValue("Cell"),
                                      UNO_QUERY);
    if (!owner.is()) owner = cursor->getText();
    const Reference<css::text::XTextCursor> typing =
        owner->createTextCursorByRange(Reference<css::text::XTextRange>(cursor, UNO_QUERY_THROW));
    writer::InsertText(owner, typing, text, Live().subscript);
    cursor->gotoRange(Reference<css::text::XTextRange>(typing, UNO_QUERY_THROW), false);
    Live().session.ShowProgress(progress_);
  });
}

void WriterWord::SelectionInsertRowsBelow(int32_t numRows) {
  Guarded([&] {
    Office& office = Live();
    for (int32_t i = 0; i < numRows; ++i) {
      if (office.tables.HasSelectedRow()) {
        office.tables.AddRowBelow(office.session);
      } else {
        office.tables.Settle();
        writer::InsertRow(office.session, true);
      }
    }
    office.subscript.reset();
  });
}

void WriterWord::SelectionInsertRows(int32_t numRows) {
  Guarded([&] {
    Live().tables.Settle();
    for (int32_t i = 0; i < numRows; ++i) writer::InsertRow(Live().session, false);
    Live().subscript.reset();
  });
}

void WriterWord::SelectionMoveRight(int32_t unit, int32_t count) {
  if (unit != wdCharacter) throw WordError(kBadParameter);
  Guarded([&] {
    Live().tables.Settle();
    const Reference<css::text::XTextViewCursor> cursor = Live().session.ViewCursor();
    int32_t steps = count;
    // A selection collapses to its end; that is the first step.
    if (steps > 0 && !cursor->isCollapsed()) {
      cursor->collapseToEnd();
      --steps;
    }
    if (steps > 0) cursor->goRight(static_cast<sal_Int16>(std::min<int32_t>(steps, 32767)), false);
    Live().subscript.reset();
  });
}

void WriterWord::SelectionEndKey(int32_t unit) {
  if (unit != wdLine && unit != wdStory) throw WordError(kBadParameter);
  Guarded([&] {
    Live().tables.Settle();
    const Reference<css::text::XTextViewCursor> cursor = Live().session.ViewCursor();
    if (unit == wdLine) {
      // The line as laid out on the page, as in Word.
      Reference<css::view::XLineCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfLine(false);
    } else {
      cursor->gotoEnd(false);
    }
    Live().subscript.reset();
  });
}

void WriterWord::SelectionCollapse(int32_t direction) {
  if (direction != wdCollapseStart && direction != wdCollapseEnd) throw WordError(kBadParameter);
  Guarded([&] {
    Live().tables.Settle();
    const Reference<css::text::XTextViewCursor> cursor = Live().session.ViewCursor();
    if (direction == wdCollapseStart) {
      cursor->collapseToStart();
    } else {
      cursor->collapseToEnd();
    }
  });
}

void WriterWord::SelectionFontSubscript(int32_t value) {
  Guarded([&] {
    Live().session.ViewCursor();  // Word refuses the request when no document is open.
    Live().subscript = value != 0;
  });
}

}  // namespace word
