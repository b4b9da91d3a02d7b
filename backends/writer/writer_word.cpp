#include "backends/writer/writer_word.h"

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
#include <com/sun/star/sheet/XCellRangeData.hpp>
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
#include <map>
#include <optional>
#include <osl/file.hxx>
#include <vector>

#include "backends/writer/uno_office.h"
#include "i18n/translation.h"
#include "text/bookmark_name.h"
#include "word/word_connection.h"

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
using messages::kBadParameter;
using messages::kNoDocument;
using messages::kNoSuchMember;
using messages::kNotInTable;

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

bool HasParagraphBreak(std::u16string_view text) {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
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
    const std::string folded = text::FoldBookmarkName(ToUtf8(exact));
    for (const OUString& candidate : bookmarks->getElementNames()) {
      if (text::FoldBookmarkName(ToUtf8(candidate)) == folded) {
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

  // The table filler's requests on one table, answered from what the backend knows and sent to
  // Writer in bulk: the row count after its own insertions, the selected cell, the texts typed
  // into whole cells, the rows added below. Every other request first settles this work: sends
  // what is pending and puts the view cursor where Word's selection would be.
  struct TableWork {
    int32_t index = 0;  // Word's number of the table; 0 while there is no work
    Reference<css::text::XTextTable> table;
    Reference<css::table::XTableRows> rows;
    Reference<css::text::XTextViewCursor> cursor;  // of the table's document
    int32_t rowCount = 0;                          // pending rows included
    // The cells known to exist in each row that the office has: the first `known` columns.
    std::vector<int32_t> known;

    // Rows added below row `below` and not yet sent: rows below+1 .. below+added.
    int32_t below = 0;
    int32_t added = 0;
    int32_t addedKnown = 0;  // the cells known to exist in each of them

    // The selection: the cell, its whole content or the insertion point after its text.
    int32_t row = 0;
    int32_t column = 0;
    bool wholeCell = false;
    bool cursorPlaced = true;

    // The texts that replace the content of cells, by row and column, not yet sent.
    std::map<std::pair<int32_t, int32_t>, std::u16string> texts;

    int32_t OfficeRows() const { return rowCount - added; }
    bool IsAdded(int32_t r) const { return added > 0 && r > below && r <= below + added; }
  } work;

  // Added rows are sent in blocks of a fixed size as the fill goes. The boxes of rows that
  // Writer adds together share their formats, and a box given its text takes a format of its own
  // after a walk over the frames of all boxes that share it: larger blocks cost quadratically.
  static constexpr int32_t kRowsPerBlock = 500;
  // Texts go to Writer in ranges of at most this many rows. A range keeps a cursor in each of
  // its cells, and every cell text replaced walks all cursors of the document.
  static constexpr size_t kRowsPerRange = 100;

  // Takes up the table filler's work on a table, settling the work on another one.
  TableWork& WorkOn(int32_t index) {
    if (work.index == index && index != 0) return work;
    Settle();
    const Reference<css::text::XTextTable> table = Table(index);
    TableWork fresh;
    fresh.index = index;
    fresh.table = table;
    fresh.rows = table->getRows();
    fresh.cursor = active.cursor;
    fresh.rowCount = fresh.rows->getCount();
    fresh.known.assign(static_cast<size_t>(fresh.rowCount), 0);
    work = std::move(fresh);
    return work;
  }

  // Checks that the cell exists, asking the office only about columns not yet known.
  void CheckCell(int32_t row, int32_t column) {
    if (row < 1 || column < 1 || row > work.rowCount) throw WordError(kNoSuchMember);
    if (work.IsAdded(row)) {
      // Added rows have the cells of the row that Writer copies: the last row when they are
      // appended, else the row after them.
      const int32_t copied = work.below == work.OfficeRows() ? work.below : work.below + 1;
      if (column > work.addedKnown) CheckOfficeCell(copied, column);
      work.addedKnown = std::max(work.addedKnown, column);
      return;
    }
    CheckOfficeCell(row > work.below + work.added ? row - work.added : row, column);
  }

  // The same for a row as the office has it now.
  void CheckOfficeCell(int32_t row, int32_t column) {
    int32_t& known = work.known[static_cast<size_t>(row - 1)];
    if (column <= known) return;
    Reference<css::table::XCellRange>(work.table, UNO_QUERY_THROW)
        ->getCellByPosition(column - 1, row - 1);
    known = column;
  }

  void SelectCell(int32_t row, int32_t column) {
    work.row = row;
    work.column = column;
    work.wholeCell = true;
    work.cursorPlaced = false;
  }

  // Typing into the selected cell, as Word's TypeText does: over its whole content, or after
  // what was typed before.
  void TypeIntoCell(std::u16string_view text) {
    std::u16string& content = work.texts[{work.row, work.column}];
    if (work.wholeCell) content.clear();
    content += text;
    work.wholeCell = false;
    work.cursorPlaced = false;
  }

  // A row below the selection's row, taking its formatting; the new row's first cell is
  // selected, as after Word's InsertRowsBelow.
  void AddRowBelow() {
    const int32_t row = work.row;
    const bool continues = work.added > 0 && row == work.below + work.added;
    const bool textsBelow = !work.texts.empty() && work.texts.rbegin()->first.first > row;
    if ((work.added > 0 && !continues) || textsBelow || work.added >= kRowsPerBlock) Send();
    if (work.added == 0) {
      work.below = row;
      work.addedKnown = 0;
    }
    ++work.added;
    ++work.rowCount;
    ++rowsAdded;
    SelectCell(row + 1, 1);
    CheckCell(row + 1, 1);
  }

  // Sends the pending rows and texts; the selection stays where it is known to be. What fails
  // to go is dropped: sending it again could add the rows twice.
  void Send() {
    if (work.index != 0) DroppingOnFailure([&] { SendPending(); });
  }

  template <typename Step>
  void DroppingOnFailure(const Step& step) {
    try {
      step();
    } catch (...) {
      work = TableWork{};
      throw;
    }
  }

  void SendPending() {
    // Texts typed above the new rows went in before them in Word: the rows copy their row.
    SendTexts([&](int32_t row) { return work.added > 0 && row <= work.below; });
    if (work.added > 0) {
      const int32_t officeRows = work.OfficeRows();
      if (work.below == officeRows) {
        // Writer gives appended rows the formatting of the last row, the selection's.
        work.rows->insertByIndex(officeRows, work.added);
      } else {
        // Inserted inside, they would take that of the row after them: copied from the row.
        work.rows->insertByIndex(work.below, work.added);
        for (int32_t i = 0; i < work.added; ++i) {
          CopyRowFormatting(work.table, work.below - 1, work.below + i);
        }
      }
      work.known.insert(work.known.begin() + work.below, static_cast<size_t>(work.added),
                        work.addedKnown);
      work.added = 0;
      work.below = 0;
    }
    SendTexts([](int32_t) { return true; });
  }

  // Sets the pending texts of the rows chosen: each run of cells of a row, and the same run in
  // the rows below it, as one block.
  template <typename Chosen>
  void SendTexts(const Chosen& chosen) {
    using Text = std::map<std::pair<int32_t, int32_t>, std::u16string>::iterator;
    struct Run {
      int32_t row;
      int32_t left;
      int32_t right;
      Text begin;
      Text end;
    };
    std::vector<Run> runs;
    for (Text it = work.texts.begin(); it != work.texts.end();) {
      const auto [row, column] = it->first;
      if (!chosen(row)) {
        ++it;
        continue;
      }
      Run run{row, column, column, it, std::next(it)};
      while (run.end != work.texts.end() && run.end->first.first == row &&
             run.end->first.second == run.right + 1) {
        ++run.right;
        ++run.end;
      }
      runs.push_back(run);
      it = run.end;
    }
    const Reference<css::table::XCellRange> cells(work.table, UNO_QUERY_THROW);
    for (size_t first = 0; first < runs.size();) {
      size_t last = first;
      while (last + 1 < runs.size() && last + 1 - first < kRowsPerRange &&
             runs[last + 1].row == runs[last].row + 1 && runs[last + 1].left == runs[first].left &&
             runs[last + 1].right == runs[first].right) {
        ++last;
      }
      const Run& top = runs[first];
      css::uno::Sequence<css::uno::Sequence<Any>> data(static_cast<sal_Int32>(last - first + 1));
      for (size_t i = first; i <= last; ++i) {
        css::uno::Sequence<Any>& line = data.getArray()[i - first];
        line.realloc(top.right - top.left + 1);
        Any* value = line.getArray();
        for (Text text = runs[i].begin; text != runs[i].end; ++text) {
          *value++ <<= ToOUString(text->second);
        }
      }
      FollowWithCursor(cells, top.left, runs[last].row);
      try {
        Reference<css::sheet::XCellRangeData>(
            cells->getCellRangeByPosition(top.left - 1, top.row - 1, top.right - 1,
                                          runs[last].row - 1),
            UNO_QUERY_THROW)
            ->setDataArray(data);
      } catch (const css::lang::DisposedException&) {
        throw;
      } catch (const css::uno::RuntimeException&) {
        // A block that Writer cannot address as a range (merged or split cells): cell by cell.
        for (size_t i = first; i <= last; ++i) {
          for (Text text = runs[i].begin; text != runs[i].end; ++text) {
            Reference<css::text::XText>(
                cells->getCellByPosition(text->first.second - 1, text->first.first - 1),
                UNO_QUERY_THROW)
                ->setString(ToOUString(text->second));
          }
        }
      }
      for (size_t i = first; i <= last; ++i) work.texts.erase(runs[i].begin, runs[i].end);
      first = last + 1;
    }
  }

  // Writer ends the views' lock for a moment whenever it inserts rows or hands out a cell range,
  // and lays the document out as far as the view cursor. Left after the table, where the
  // selection may have been before the table work, the cursor would have it lay out all rows
  // added since the last time in one pass, which costs more than linear in the rows. So the
  // cursor goes along with the texts sent, to the last row of each range, and each pass lays out
  // only the rows that came since. PlaceCursor puts it where the selection is, which is in the
  // table whenever there is a selected row.
  void FollowWithCursor(const Reference<css::table::XCellRange>& cells, int32_t column,
                        int32_t row) {
    if (work.row == 0) return;
    work.cursor->gotoRange(
        Reference<css::text::XText>(cells->getCellByPosition(column - 1, row - 1), UNO_QUERY_THROW)
            ->getStart(),
        false);
    work.cursorPlaced = false;
  }

  // Sends the pending work and puts the view cursor where the selection is known to be.
  void PlaceCursor() {
    Send();
    if (work.index == 0 || work.row == 0 || work.cursorPlaced) return;
    const Reference<css::text::XText> cell(
        Reference<css::table::XCellRange>(work.table, UNO_QUERY_THROW)
            ->getCellByPosition(work.column - 1, work.row - 1),
        UNO_QUERY_THROW);
    if (work.wholeCell) {
      SelectText(work.cursor, cell);
    } else {
      work.cursor->gotoRange(cell->getEnd(), false);
    }
    work.cursorPlaced = true;
  }

  // Before any request that the table work does not answer: the document as it would stand.
  void Settle() {
    if (work.index == 0) return;
    DroppingOnFailure([&] { PlaceCursor(); });
    work = TableWork{};
  }

  std::string RowsWritten() const {
    return i18n::Tr("%1 table rows written", {std::to_string(rowsAdded)});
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
    *out << "\rLibreOffice Writer: " << RowsWritten() << std::flush;
  }

  void EndProgress(std::ostream* out) {
    if (out == nullptr || !progressShown) return;
    *out << "\rLibreOffice Writer: " << RowsWritten() << "\n" << std::flush;
    progressShown = false;
  }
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
    office_->EndProgress(progress_);
    office_->work = {};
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

void WriterWord::Finish() {
  if (!office_) return;
  Office& office = *office_;
  try {
    Guarded([&] { office.Settle(); });
  } catch (...) {
    try {
      office.UnlockViews();
    } catch (...) {
      // The failure that matters is the first.
    }
    throw;
  }
  Guarded([&] { office.UnlockViews(); });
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
    Live().Settle();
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
    // The table order of the document, found once now.
    Office::Tables(Live().Current());
  });
}

void WriterWord::ActiveDocumentActivate() {
  Guarded([&] {
    Live().Settle();
    Live().Frame()->activate();
  });
}

void WriterWord::SetVisible(bool visible) {
  Guarded([&] {
    Live().Settle();
    Live().Frame()->getContainerWindow()->setVisible(visible);
  });
}

void WriterWord::ApplicationActivate() {
  Guarded([&] {
    Live().Settle();
    const Reference<css::awt::XTopWindow> window(Live().Frame()->getContainerWindow(), UNO_QUERY);
    if (window.is()) window->toFront();
  });
}

bool WriterWord::BookmarksExists(std::u16string_view name) {
  return Guarded([&] {
    Live().Settle();
    return Live().FindBookmark(name).is();
  });
}

void WriterWord::InsertAfterBookmarkRange(std::u16string_view name, std::u16string_view text) {
  Guarded([&] {
    Live().Settle();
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
    Live().Settle();
    const Reference<css::text::XTextRange> range = Live().BookmarkRange(name);
    const Reference<css::text::XTextViewCursor> cursor = Live().ViewCursor();
    cursor->gotoRange(range->getStart(), false);
    cursor->gotoRange(range->getEnd(), true);
    Live().subscript.reset();
  });
}

int32_t WriterWord::TableRowsCount(int32_t table) {
  return Guarded([&] { return Live().WorkOn(table).rowCount; });
}

void WriterWord::TableCellSelect(int32_t table, int32_t row, int32_t column) {
  Guarded([&] {
    Office& office = Live();
    office.WorkOn(table);
    office.CheckCell(row, column);
    office.SelectCell(row, column);
    office.subscript.reset();
  });
}

void WriterWord::TypeTextAtSelection(std::u16string_view text) {
  Guarded([&] {
    Office& office = Live();
    if (office.work.row != 0 && !office.subscript.has_value() && !HasParagraphBreak(text)) {
      office.TypeIntoCell(text);
      office.ShowProgress(progress_);
      return;
    }
    office.Settle();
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
    Office& office = Live();
    for (int32_t i = 0; i < numRows; ++i) {
      if (office.work.row != 0) {
        office.AddRowBelow();
      } else {
        office.Settle();
        office.InsertRow(true);
      }
    }
    office.subscript.reset();
  });
}

void WriterWord::SelectionInsertRows(int32_t numRows) {
  Guarded([&] {
    Live().Settle();
    for (int32_t i = 0; i < numRows; ++i) Live().InsertRow(false);
    Live().subscript.reset();
  });
}

void WriterWord::SelectionMoveRight(int32_t unit, int32_t count) {
  if (unit != wdCharacter) throw WordError(kBadParameter);
  Guarded([&] {
    Live().Settle();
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
    Live().Settle();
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
    Live().Settle();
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
