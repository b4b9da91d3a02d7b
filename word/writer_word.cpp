#include "word/writer_word.h"

#include <algorithm>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/view/XLineCursor.hpp>
#include <optional>
#include <osl/file.hxx>
#include <vector>

#include "docx/document.h"
#include "word/uno_office.h"
#include "word/word_messages.h"
#include "word/xml_text.h"

namespace word {
namespace {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;
using uno_office::ToOUString;
using uno_office::ToUtf8;

// Word's own texts for the requests that it refuses.
using messages::kNoDocument;
using messages::kNoSuchMember;
using messages::kNotInTable;
constexpr const char* kBadParameter = "Bad parameter";

constexpr int32_t wdCollapseEnd = 0;
constexpr int32_t wdStory = 6;

// How long a program waits for the office that it had to start.
constexpr std::chrono::seconds kOfficeStartPatience{90};

// The text's paragraphs: Word takes CR LF, a lone CR and a lone LF each as one paragraph
// break, where Writer would make CR LF a paragraph and a line break.
std::vector<std::u16string_view> Paragraphs(std::u16string_view text) {
  std::vector<std::u16string_view> pieces;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    pieces.push_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// The row of a cell name ("B3", or "B3.1.2" in a split cell), from 1.
int32_t RowOfCellName(const OUString& name) {
  sal_Int32 i = 0;
  while (i < name.getLength() && !(name[i] >= '0' && name[i] <= '9')) ++i;
  int32_t row = 0;
  while (i < name.getLength() && name[i] >= '0' && name[i] <= '9')
    row = row * 10 + (name[i++] - '0');
  return row;
}

// A UNO message without the source position that LibreOffice appends to it.
std::string OfficeMessage(const OUString& message) {
  std::string text = ToUtf8(message);
  if (const size_t at = text.find(" at ./"); at != std::string::npos) text.erase(at);
  return text.empty() ? "LibreOffice refused the request" : "LibreOffice: " + text;
}

// Makes a request, turning what the office raises into Word's error for that request.
template <typename Request>
auto Guarded(Request&& request) {
  try {
    return request();
  } catch (const css::lang::DisposedException&) {
    throw WordError("LibreOffice went away: the connection to the office was closed");
  } catch (const css::lang::IndexOutOfBoundsException&) {
    throw WordError(kNoSuchMember);
  } catch (const css::container::NoSuchElementException&) {
    throw WordError(kNoSuchMember);
  } catch (const css::uno::Exception& e) {
    throw WordError(OfficeMessage(e.Message));
  }
}

}  // namespace

struct WriterWord::Office {
  uno_office::ContextRef local;
  uno_office::ContextRef context;
  Reference<css::frame::XDesktop2> desktop;

  // The document whose views are locked while the fill runs, so that the office draws the
  // result once instead of after each request.
  Reference<css::frame::XModel> locked;

  // Selection.Font.Subscript for the text typed next at the insertion point; Writer would
  // apply it to the neighbouring word when set on a collapsed cursor.
  std::optional<bool> subscript;

  long rowsAdded = 0;
  std::chrono::steady_clock::time_point fillStart;
  std::chrono::steady_clock::time_point lastShown;
  bool progressShown = false;

  // What the current document offers, looked up again whenever the desktop's current
  // component changes. Every request starts from the current component; what is kept here only
  // saves the round trips of finding the same objects again.
  struct Active {
    Reference<css::lang::XComponent> component;
    Reference<css::frame::XModel> model;
    Reference<css::text::XTextViewCursor> cursor;
    Reference<css::beans::XPropertySet> cursorProperties;
    Reference<css::container::XNameAccess> bookmarks;
    // Writer lists tables in the order of their creation; Word counts them in document order.
    // The order is found once for a document and kept, as adding rows does not change it.
    std::optional<std::vector<Reference<css::text::XTextTable>>> tables;
  } active;

  Active& Current() {
    const Reference<css::lang::XComponent> component = desktop->getCurrentComponent();
    // The bridge hands out one proxy per office object, so the same document compares equal.
    if (component.is() && component.get() == active.component.get()) return active;
    active = Active{};
    const Reference<css::frame::XModel> model(component, UNO_QUERY);
    if (!model.is() || !Reference<css::text::XTextDocument>(model, UNO_QUERY).is()) {
      throw WordError(kNoDocument);
    }
    const Reference<css::text::XTextViewCursorSupplier> views(model->getCurrentController(),
                                                              UNO_QUERY);
    if (!views.is()) throw WordError(kNoDocument);
    Active found;
    found.model = model;
    found.cursor = views->getViewCursor();
    found.cursorProperties.set(found.cursor, UNO_QUERY_THROW);
    found.bookmarks =
        Reference<css::text::XBookmarksSupplier>(model, UNO_QUERY_THROW)->getBookmarks();
    found.component = component;
    active = std::move(found);
    return active;
  }

  Reference<css::frame::XModel> Document() { return Current().model; }
  Reference<css::text::XTextViewCursor> ViewCursor() { return Current().cursor; }

  Reference<css::frame::XFrame> Frame() {
    const Reference<css::frame::XController> controller = Document()->getCurrentController();
    if (!controller.is()) throw WordError(kNoDocument);
    return controller->getFrame();
  }

  // The document that a request changes: its views stay locked until the program ends.
  Active& Changing() {
    Active& current = Current();
    if (!locked.is()) {
      current.model->lockControllers();
      locked = current.model;
      fillStart = std::chrono::steady_clock::now();
    }
    return current;
  }

  void UnlockViews() {
    if (!locked.is()) return;
    Reference<css::frame::XModel> model = std::move(locked);
    locked.clear();
    model->unlockControllers();
  }

  Reference<css::text::XTextContent> FindBookmark(std::u16string_view name) {
    const Reference<css::container::XNameAccess> bookmarks = Current().bookmarks;
    const OUString exact = ToOUString(name);
    if (bookmarks->hasByName(exact)) {
      return Reference<css::text::XTextContent>(bookmarks->getByName(exact), UNO_QUERY);
    }
    // Word matches bookmark names without regard to case.
    const std::string folded = docx::FoldBookmarkName(ToUtf8(exact));
    for (const OUString& candidate : bookmarks->getElementNames()) {
      if (docx::FoldBookmarkName(ToUtf8(candidate)) == folded) {
        return Reference<css::text::XTextContent>(bookmarks->getByName(candidate), UNO_QUERY);
      }
    }
    return {};
  }

  Reference<css::text::XTextRange> BookmarkRange(std::u16string_view name) {
    Changing();
    const Reference<css::text::XTextContent> bookmark = FindBookmark(name);
    if (!bookmark.is()) throw WordError(kNoSuchMember);
    return bookmark->getAnchor();
  }

  static const std::vector<Reference<css::text::XTextTable>>& Tables(Active& current) {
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

  Reference<css::text::XTextTable> Table(int32_t index) {
    const std::vector<Reference<css::text::XTextTable>>& tables = Tables(Changing());
    if (index < 1 || static_cast<size_t>(index) > tables.size()) throw WordError(kNoSuchMember);
    return tables[static_cast<size_t>(index - 1)];
  }

  // Selects the whole content of a text (a cell), as Word's Cell.Select does.
  static void SelectText(const Reference<css::text::XTextViewCursor>& cursor,
                         const Reference<css::text::XText>& text) {
    cursor->gotoRange(text->getStart(), false);
    cursor->gotoRange(text->getEnd(), true);
  }

  // Inserts the text at a model cursor, one paragraph at a time; the first piece replaces what
  // the cursor spans. Each piece gets the pending subscript setting. The cursor ends collapsed
  // after the text.
  void InsertText(const Reference<css::text::XText>& text,
                  const Reference<css::text::XTextCursor>& cursor, std::u16string_view value) {
    const Reference<css::text::XTextRange> at(cursor, UNO_QUERY_THROW);
    bool first = true;
    for (std::u16string_view piece : Paragraphs(value)) {
      if (!first) {
        text->insertControlCharacter(at, css::text::ControlCharacter::PARAGRAPH_BREAK, false);
      }
      first = false;
      // On a collapsed cursor insertString with absorb leaves the new text selected.
      text->insertString(at, ToOUString(piece), true);
      if (subscript.has_value() && !piece.empty()) ApplySubscript(cursor, *subscript);
      cursor->collapseToEnd();
    }
  }

  static void ApplySubscript(const Reference<css::text::XTextCursor>& range, bool on) {
    if (on) {
      // Automatic subscript, which Word's documents call vertAlign subscript.
      const Reference<css::beans::XPropertySet> props(range, UNO_QUERY_THROW);
      props->setPropertyValue("CharEscapement", Any(sal_Int16(-33)));
      props->setPropertyValue("CharEscapementHeight", Any(sal_Int8(58)));
      props->setPropertyValue("CharAutoEscapement", Any(true));
    } else {
      // Text typed after a subscript would carry it on: back to the style's position.
      const Reference<css::beans::XPropertyState> state(range, UNO_QUERY_THROW);
      state->setPropertyToDefault("CharEscapement");
      state->setPropertyToDefault("CharEscapementHeight");
    }
  }

  void InsertRow(bool below) {
    const Active& current = Changing();
    const Reference<css::text::XTextViewCursor> cursor = current.cursor;
    const Reference<css::beans::XPropertySet> at = current.cursorProperties;
    const Reference<css::beans::XPropertySet> cell(at->getPropertyValue("Cell"), UNO_QUERY);
    const Reference<css::text::XTextTable> table(at->getPropertyValue("TextTable"), UNO_QUERY);
    if (!cell.is() || !table.is()) throw WordError(kNotInTable);
    const int32_t row = RowOfCellName(cell->getPropertyValue("CellName").get<OUString>());
    const Reference<css::table::XTableRows> rows = table->getRows();
    const int32_t count = rows->getCount();
    // Writer gives a new row the formatting of the row that it is inserted before, or of the
    // last row when it is appended; Word gives it that of the selection's row.
    if (!below) {
      rows->insertByIndex(row - 1, 1);
    } else if (row == count) {
      rows->insertByIndex(count, 1);
    } else {
      rows->insertByIndex(row, 1);
      CopyRowFormatting(table, row - 1, row);
    }
    // Word leaves the new row selected; what the programs do next depends only on its first
    // cell, whose content is selected here.
    const Reference<css::text::XText> first(
        Reference<css::table::XCellRange>(table, UNO_QUERY_THROW)
            ->getCellByPosition(0, below ? row : row - 1),
        UNO_QUERY_THROW);
    SelectText(cursor, first);
    ++rowsAdded;
  }

  // The row's and its cells' properties, and each cell's paragraph and first run formatting,
  // from one row to another of the same shape.
  static void CopyRowFormatting(const Reference<css::text::XTextTable>& table, int32_t from,
                                int32_t to) {
    static const char* const kRow[] = {"Height", "IsAutoHeight", "BackColor", "BackTransparent"};
    static const char* const kCell[] = {
        "BackColor",         "BackTransparent",      "LeftBorder",         "RightBorder",
        "TopBorder",         "BottomBorder",         "LeftBorderDistance", "RightBorderDistance",
        "TopBorderDistance", "BottomBorderDistance", "VertOrient"};
    static const char* const kText[] = {"ParaStyleName", "ParaAdjust",   "CharWeight",
                                        "CharPosture",   "CharHeight",   "CharFontName",
                                        "CharColor",     "CharUnderline"};
    const auto copy = [](const Reference<css::beans::XPropertySet>& source,
                         const Reference<css::beans::XPropertySet>& target, const auto& names) {
      for (const char* name : names) {
        const OUString property = OUString::createFromAscii(name);
        target->setPropertyValue(property, source->getPropertyValue(property));
      }
    };
    const Reference<css::container::XIndexAccess> rows(table->getRows(), UNO_QUERY_THROW);
    copy(Reference<css::beans::XPropertySet>(rows->getByIndex(from), UNO_QUERY_THROW),
         Reference<css::beans::XPropertySet>(rows->getByIndex(to), UNO_QUERY_THROW), kRow);
    const Reference<css::table::XCellRange> cells(table, UNO_QUERY_THROW);
    for (sal_Int32 column = 0;; ++column) {
      Reference<css::text::XText> source;
      Reference<css::text::XText> target;
      try {
        source.set(cells->getCellByPosition(column, from), UNO_QUERY_THROW);
        target.set(cells->getCellByPosition(column, to), UNO_QUERY_THROW);
      } catch (const css::lang::IndexOutOfBoundsException&) {
        break;  // past the row's last cell
      }
      copy(Reference<css::beans::XPropertySet>(source, UNO_QUERY_THROW),
           Reference<css::beans::XPropertySet>(target, UNO_QUERY_THROW), kCell);
      const Reference<css::text::XTextCursor> first = source->createTextCursor();
      first->gotoStart(false);
      first->goRight(1, true);  // the first character carries the first run's formatting
      copy(Reference<css::beans::XPropertySet>(first, UNO_QUERY_THROW),
           Reference<css::beans::XPropertySet>(target->createTextCursor(), UNO_QUERY_THROW), kText);
    }
  }

  void ShowProgress(std::ostream* out) {
    if (out == nullptr || !locked.is()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - fillStart < std::chrono::seconds(1) ||
        now - lastShown < std::chrono::milliseconds(200)) {
      return;
    }
    lastShown = now;
    progressShown = true;
    *out << "\rLibreOffice Writer: " << rowsAdded << " table rows written" << std::flush;
  }

  void EndProgress(std::ostream* out) {
    if (out == nullptr || !progressShown) return;
    *out << "\rLibreOffice Writer: " << rowsAdded << " table rows written\n" << std::flush;
    progressShown = false;
  }
};

WriterWord::WriterWord(std::string pipe, std::ostream* progress)
    : pipe_(std::move(pipe)), progress_(progress) {}

WriterWord::~WriterWord() {
  if (!office_) return;
  // The office may already be gone; the program is ending either way.
  try {
    office_->UnlockViews();
  } catch (...) {
  }
  try {
    office_->EndProgress(progress_);
    office_->active = {};
    office_->desktop.clear();
    office_->context.clear();
    const Reference<css::lang::XComponent> local(office_->local, UNO_QUERY);
    office_->local.clear();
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
    office->local = uno_office::LocalContext();
    office->context = uno_office::ConnectOrStart(office->local, pipe_, kOfficeStartPatience);
    office->desktop = css::frame::Desktop::create(office->context);
  });
  office_ = std::move(office);
}

bool WriterWord::IsConnected() const {
  return office_ != nullptr;
}

WriterWord::Office& WriterWord::Live() {
  if (!office_) throw WordError("LibreOffice is not connected");
  return *office_;
}

void WriterWord::DocumentsOpen(std::u16string_view fileName) {
  Guarded([&] {
    const OUString url = uno_office::FileUrl(fileName);
    osl::DirectoryItem item;
    if (osl::DirectoryItem::get(url, item) != osl::FileBase::E_None) {
      throw WordError("This file could not be found.");
    }
    Live().UnlockViews();
    // "_default" brings a document that is already open to the front, as Word does.
    const Reference<css::lang::XComponent> document =
        Live().desktop->loadComponentFromURL(url, "_default", 0, {});
    if (!document.is()) {
      OUString path;
      osl::FileBase::getSystemPathFromFileURL(url, path);
      const sal_Int32 slash = path.lastIndexOf('/');
      const OUString lock = path.copy(0, slash + 1) + ".~lock." + path.copy(slash + 1) + "#";
      OUString lockUrl;
      osl::FileBase::getFileURLFromSystemPath(lock, lockUrl);
      if (osl::DirectoryItem::get(lockUrl, item) == osl::FileBase::E_None) {
        throw WordError("This file is in use by another office (lock file " + ToUtf8(lock) +
                        "). Close it there, or delete the lock file if no office has it open.");
      }
      throw WordError("LibreOffice could not open the document.");
    }
    const Reference<css::frame::XModel> model(document, UNO_QUERY);
    // Left open all the same: it may be a document that the user had open already.
    if (!Reference<css::text::XTextDocument>(model, UNO_QUERY).is()) {
      throw WordError("The file is not a text document.");
    }
    // The table order of the document, found once now.
    Office::Tables(Live().Current());
  });
}

void WriterWord::ActiveDocumentActivate() {
  Guarded([&] { Live().Frame()->activate(); });
}

void WriterWord::SetVisible(bool visible) {
  Guarded([&] { Live().Frame()->getContainerWindow()->setVisible(visible); });
}

void WriterWord::ApplicationActivate() {
  Guarded([&] {
    const Reference<css::awt::XTopWindow> window(Live().Frame()->getContainerWindow(), UNO_QUERY);
    if (window.is()) window->toFront();
  });
}

bool WriterWord::BookmarksExists(std::u16string_view name) {
  return Guarded([&] { return Live().FindBookmark(name).is(); });
}

void WriterWord::BookmarkRangeInsertAfter(std::u16string_view name, std::u16string_view text) {
  RequireDocumentText(text);
  Guarded([&] {
    const Reference<css::text::XTextRange> range = Live().BookmarkRange(name);
    const Reference<css::text::XText> owner = range->getText();
    // Word extends neither the range nor the bookmark over the new text.
    const std::optional<bool> subscript = std::exchange(Live().subscript, std::nullopt);
    Live().InsertText(owner, owner->createTextCursorByRange(range->getEnd()), text);
    Live().subscript = subscript;
  });
}

void WriterWord::BookmarkSelect(std::u16string_view name) {
  Guarded([&] {
    const Reference<css::text::XTextRange> range = Live().BookmarkRange(name);
    const Reference<css::text::XTextViewCursor> cursor = Live().ViewCursor();
    cursor->gotoRange(range->getStart(), false);
    cursor->gotoRange(range->getEnd(), true);
    Live().subscript.reset();
  });
}

int32_t WriterWord::TableRowsCount(int32_t table) {
  return Guarded([&] { return Live().Table(table)->getRows()->getCount(); });
}

void WriterWord::TableCellSelect(int32_t table, int32_t row, int32_t column) {
  Guarded([&] {
    const Reference<css::table::XCellRange> cells(Live().Table(table), UNO_QUERY_THROW);
    if (row < 1 || column < 1) throw WordError(kNoSuchMember);
    // Writer counts (column, row) from 0; a row's columns are the cells it really has.
    const Reference<css::text::XText> cell(cells->getCellByPosition(column - 1, row - 1),
                                           UNO_QUERY_THROW);
    Office::SelectText(Live().ViewCursor(), cell);
    Live().subscript.reset();
  });
}

void WriterWord::SelectionTypeText(std::u16string_view text) {
  RequireDocumentText(text);
  Guarded([&] {
    const Office::Active& current = Live().Changing();
    const Reference<css::text::XTextViewCursor> cursor = current.cursor;
    // Typing through the view cursor does nothing inside a table cell: type into the text that
    // holds the selection with a cursor of the document itself.
    Reference<css::text::XText> owner(current.cursorProperties->getPropertyValue("Cell"),
                                      UNO_QUERY);
    if (!owner.is()) owner = cursor->getText();
    const Reference<css::text::XTextCursor> typing =
        owner->createTextCursorByRange(Reference<css::text::XTextRange>(cursor, UNO_QUERY_THROW));
    Live().InsertText(owner, typing, text);
    cursor->gotoRange(Reference<css::text::XTextRange>(typing, UNO_QUERY_THROW), false);
    Live().ShowProgress(progress_);
  });
}

void WriterWord::SelectionInsertRowsBelow(int32_t numRows) {
  Guarded([&] {
    for (int32_t i = 0; i < numRows; ++i) Live().InsertRow(true);
    Live().subscript.reset();
  });
}

void WriterWord::SelectionInsertRows(int32_t numRows) {
  Guarded([&] {
    for (int32_t i = 0; i < numRows; ++i) Live().InsertRow(false);
    Live().subscript.reset();
  });
}

void WriterWord::SelectionMoveRight(int32_t unit, int32_t count) {
  if (unit != wdCharacter) throw WordError(kBadParameter);
  Guarded([&] {
    const Reference<css::text::XTextViewCursor> cursor = Live().ViewCursor();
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
    const Reference<css::text::XTextViewCursor> cursor = Live().ViewCursor();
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
    const Reference<css::text::XTextViewCursor> cursor = Live().ViewCursor();
    if (direction == wdCollapseStart) {
      cursor->collapseToStart();
    } else {
      cursor->collapseToEnd();
    }
  });
}

void WriterWord::SelectionFontSubscript(int32_t value) {
  Guarded([&] {
    Live().ViewCursor();  // Word refuses the request when no document is open.
    Live().subscript = value != 0;
  });
}

}  // namespace word
