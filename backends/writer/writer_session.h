// The Writer backend's session with the office: the connection, the document that the requests
// address (the one Documents.Open opened) and what it offers, its views locked while the fill
// changes it, and the progress of the rows written shown meanwhile.
#pragma once

#include <chrono>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "backends/writer/uno_office.h"
#include "system/progress_line.h"

namespace word::writer {

namespace css = ::com::sun::star;
using css::uno::Reference;

struct Session {
  uno_office::ContextRef local;
  uno_office::ContextRef context;
  Reference<css::frame::XDesktop2> desktop;

  // The document whose views are locked while the fill runs, so that the office draws the
  // result once instead of after each request.
  Reference<css::frame::XModel> locked;

  long rowsAdded = 0;
  std::chrono::steady_clock::time_point fillStart;
  // The rows written, shown on the terminal from the first change on.
  std::optional<sys::ProgressLine> progress;

  // The document that Documents.Open opened: every request addresses it, whichever document
  // the office shows meanwhile. Before it, the desktop's current component.
  Reference<css::lang::XComponent> opened;

  // What the addressed document offers, looked up again whenever that document changes; what is
  // kept here only saves the round trips of finding the same objects again.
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

  Active& Current();

  Reference<css::frame::XModel> Document() { return Current().model; }
  Reference<css::text::XTextViewCursor> ViewCursor() { return Current().cursor; }
  Reference<css::frame::XFrame> Frame();

  // The document that a request changes: its views stay locked until the program ends.
  Active& Changing();
  void UnlockViews();

  // The bookmark of that name, matched as Word matches it; an empty reference when none.
  Reference<css::text::XTextContent> FindBookmark(std::u16string_view name);
  // The range of the bookmark in the document that the request changes.
  Reference<css::text::XTextRange> BookmarkRange(std::u16string_view name);

  // The document's tables in Word's order, and Word's table `index` (from 1) among them.
  static const std::vector<Reference<css::text::XTextTable>>& Tables(Active& current);
  Reference<css::text::XTextTable> Table(int32_t index);

  std::string RowsWritten() const;
  void ShowProgress(std::ostream* out);
  void EndProgress();
};

}  // namespace word::writer
