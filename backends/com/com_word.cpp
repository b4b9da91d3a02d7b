/*
 * Drives a running or newly started Word through its IDispatch automation interface, with one
 * request per WordConnection method. Connect attaches the Word.Application object and registers a
 * message filter. DocumentsOpen then opens the template and stores its document in a fresh Held,
 * after which the helpers cache the Bookmarks, Tables, per-table and Selection objects they fetch
 * from it. Each request after Connect builds a Caller over memberIds_ and reaches Word through
 * these helpers; requests wrapped in Through drop the cached objects when they fail, so the next
 * request fetches them again. Before a document is open nothing is cached, and Word's active
 * document and selection are used.
 */
#include "backends/com/com_word.h"

#include <optional>
#include <utility>

#include "backends/com/dispatch.h"
#include "i18n/translation.h"

namespace word {

using dispatch::Arguments;
using dispatch::Caller;
using dispatch::Dispatch;
using dispatch::Member;
using dispatch::MessageFilter;
using dispatch::Numbers;
using dispatch::Quoted;
using dispatch::Share;
using dispatch::SystemText;

namespace {

// Word.Application.
constexpr CLSID kWordApplication = {
    0x000209FF, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Builds a new Member over the connection's pointer on each call, adding a reference for it first;
// application_ keeps its own reference, which the destructor releases.
Member Application(IDispatch* application) {
  application->AddRef();
  return Member{Dispatch(application), "Application", ""};
}

}  // namespace

// What the requests go through, fetched once from the document that Documents.Open returned.
// A request that fails lets go of all but the document, so that the next one fetches afresh.
struct ComWord::Held {
  std::optional<Member> document;
  std::optional<Member> bookmarks;
  std::optional<Member> tables;
  std::optional<Member> selection;
  std::map<int32_t, Member> table;

  // The document is kept so that later requests still address the template rather than falling
  // back to Word's active document, as Document would without it.
  void ForgetAllButTheDocument() {
    bookmarks.reset();
    tables.reset();
    selection.reset();
    table.clear();
  }
};

namespace {

// A request made through the held objects: a failure lets go of them.
template <typename Request>
auto Through(ComWord::Held& held, Request&& request) {
  // Catches every exception, not only Word's, and rethrows it unchanged. The request's result is
  // passed through, so this serves both void and value-returning requests.
  try {
    return request();
  } catch (...) {
    held.ForgetAllButTheDocument();
    throw;
  }
}

// The template document; before one is open, Word's active document, found for each request
// as then nothing is held.
Member Document(Caller& caller, IDispatch* application, ComWord::Held& held) {
  if (held.document) return Share(*held.document);
  return caller.Get(Application(application), "ActiveDocument", "Document");
}

// An object reached from the document: held once the document is, else found anew.
Member FromDocument(Caller& caller, IDispatch* application, ComWord::Held& held,
                    std::optional<Member>& slot, const char* name, const char* type) {
  // Nothing is cached before DocumentsOpen, so each request then goes through Word's current
  // active document.
  if (slot) return Share(*slot);
  Member found = caller.Get(Document(caller, application, held), name, type);
  if (!held.document) return found;
  return Share(slot.emplace(std::move(found)));
}

// The selection of the document's own window (before a document is open, Word's).
Member Selection(Caller& caller, IDispatch* application, ComWord::Held& held) {
  // With a document held, the selection is taken from that document's ActiveWindow. Only the
  // Selection is kept; the window is fetched for this once and then let go.
  if (held.selection) return Share(*held.selection);
  if (!held.document) return caller.Get(Application(application), "Selection", "Selection");
  Member window = caller.Get(Share(*held.document), "ActiveWindow", "Window");
  return Share(held.selection.emplace(caller.Get(window, "Selection", "Selection")));
}

Member Table(Caller& caller, IDispatch* application, ComWord::Held& held, int32_t table) {
  // Tables are cached by number in held.table. Numbers({table}) supplies the index for the error
  // text of a failing Item.
  if (auto found = held.table.find(table); found != held.table.end()) return Share(found->second);
  Member tables = FromDocument(caller, application, held, held.tables, "Tables", "Tables");
  Arguments index;
  index.Int(table);
  Member item = caller.Get(tables, "Item", "Table", index, Numbers({table}));
  if (!held.document) return item;
  return Share(held.table.emplace(table, std::move(item)).first->second);
}

// Only the Bookmarks collection is held; the bookmark itself is looked up by name on each request.
Member Bookmark(Caller& caller, IDispatch* application, ComWord::Held& held,
                std::u16string_view name) {
  Member bookmarks =
      FromDocument(caller, application, held, held.bookmarks, "Bookmarks", "Bookmarks");
  Arguments index;
  index.Text(name);
  return caller.Get(bookmarks, "Item", "Bookmark", index, Quoted(name));
}

void CallSelection(Caller& caller, IDispatch* application, ComWord::Held& held, const char* name,
                   const Arguments& args, const std::string& shown) {
  Through(held, [&] { caller.Call(Selection(caller, application, held), name, args, shown); });
}

// A Selection method with integer arguments, and the omitted Extend after them where Word's
// method has one.
void CallSelection(Caller& caller, IDispatch* application, ComWord::Held& held, const char* name,
                   std::initializer_list<int32_t> numbers, bool extendOmitted) {
  // Example: MoveRight(unit, count) sends unit, count and an omitted Extend, while
  // Collapse(direction) sends direction alone.
  Arguments args;
  for (int32_t n : numbers) args.Int(n);
  if (extendOmitted) args.Omitted();
  CallSelection(caller, application, held, name, args, Numbers(numbers));
}

}  // namespace

ComWord::ComWord() : held_(std::make_unique<Held>()) {}

// The held objects are released first, then the previous message filter is put back, and only then
// is the application's own reference dropped.
ComWord::~ComWord() {
  held_.reset();
  if (filter_ && filter_->registered) {
    IMessageFilter* ours = nullptr;
    CoRegisterMessageFilter(filter_->previous, &ours);
  }
  if (application_ != nullptr) application_->Release();
}

IDispatch* ComWord::RequireApplication() const {
  if (application_ == nullptr) throw WordError(i18n::Tr("Word is not connected"));
  return application_;
}

// A running Word is joined first; only when GetActiveObject fails is a new one started as a local
// server.
void ComWord::Connect() {
  IUnknown* running = nullptr;
  IDispatch* application = nullptr;
  HRESULT result = GetActiveObject(kWordApplication, nullptr, &running);
  if (SUCCEEDED(result)) {
    result = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&application));
    running->Release();
  } else {
    result = CoCreateInstance(kWordApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&application));
  }
  // These four codes raise WordUnavailable. Any other failure, such as a refused QueryInterface on
  // a running Word, raises WordError. In both cases application_ stays as it was.
  if (result == REGDB_E_CLASSNOTREG || result == CO_E_SERVER_EXEC_FAILURE ||
      result == E_ACCESSDENIED || result == CO_E_APPNOTFOUND) {
    // Said in words, with the code in brackets for the administrator.
    throw WordUnavailable(
        i18n::Tr("Microsoft Word is not installed on this computer, or cannot be started (%1)",
                 {SystemText(result)}));
  }
  if (FAILED(result))
    throw WordError(i18n::Tr("cannot reach or start Word: %1", {SystemText(result)}));
  application_ = application;
  // The filter is created and registered once per ComWord; a later Connect keeps the first one.
  if (!filter_) {
    filter_ = std::make_unique<MessageFilter>();
    // Only a single-threaded apartment takes a message filter; elsewhere the calls retry alone.
    filter_->registered = SUCCEEDED(CoRegisterMessageFilter(filter_.get(), &filter_->previous));
  }
}

void ComWord::DocumentsOpen(std::u16string_view fileName) {
  Caller caller(memberIds_);
  Member documents = caller.Get(Application(RequireApplication()), "Documents", "Documents");
  Arguments args;
  args.Text(fileName);
  for (int i = 0; i < 11; ++i) args.Omitted();
  Member document = caller.Get(documents, "Open", "Document", args, Quoted(fileName));
  // Every later request addresses this document, named so in error texts.
  document.request = "Document";
  // A fresh Held drops every object cached from an earlier document before the new document is
  // stored.
  held_ = std::make_unique<Held>();
  held_->document.emplace(std::move(document));
}

// Not wrapped in Through, so a failure here leaves the cached objects in place.
void ComWord::ActiveDocumentActivate() {
  Caller caller(memberIds_);
  caller.Call(Document(caller, RequireApplication(), *held_), "Activate");
}

void ComWord::SetVisible(bool visible) {
  Caller caller(memberIds_);
  Arguments value;
  value.Bool(visible);
  caller.Put(Application(RequireApplication()), "Visible", value);
}

void ComWord::ApplicationActivate() {
  Caller caller(memberIds_);
  caller.Call(Application(RequireApplication()), "Activate");
}

// A failure reaching Word raises, and Through then clears the cached objects.
bool ComWord::BookmarksExists(std::u16string_view name) {
  return Through(*held_, [&] {
    Caller caller(memberIds_);
    Member bookmarks = FromDocument(caller, RequireApplication(), *held_, held_->bookmarks,
                                    "Bookmarks", "Bookmarks");
    Arguments args;
    args.Text(name);
    return caller.CallBool(bookmarks, "Exists", args, Quoted(name));
  });
}

// The Range is fetched from the bookmark each time; only the Bookmarks collection is cached.
void ComWord::InsertDocumentTextAfterBookmark(std::u16string_view name, std::u16string_view text) {
  Through(*held_, [&] {
    Caller caller(memberIds_);
    Member range =
        caller.Get(Bookmark(caller, RequireApplication(), *held_, name), "Range", "Range");
    Arguments args;
    args.Text(text);
    caller.Call(range, "InsertAfter", args);
  });
}

void ComWord::BookmarkSelect(std::u16string_view name) {
  Through(*held_, [&] {
    Caller caller(memberIds_);
    caller.Call(Bookmark(caller, RequireApplication(), *held_, name), "Select");
  });
}

int32_t ComWord::TableRowsCount(int32_t table) {
  return Through(*held_, [&] {
    Caller caller(memberIds_);
    Member rows = caller.Get(Table(caller, RequireApplication(), *held_, table), "Rows", "Rows");
    return caller.GetInt(rows, "Count");
  });
}

void ComWord::TableCellSelect(int32_t table, int32_t row, int32_t column) {
  Through(*held_, [&] {
    Caller caller(memberIds_);
    Arguments args;
    args.Int(row).Int(column);
    Member cell = caller.Get(Table(caller, RequireApplication(), *held_, table), "Cell", "Cell",
                             args, Numbers({row, column}));
    caller.Call(cell, "Select");
  });
}

// Goes through CallSelection, so a failure clears the cache as it does for the other Selection
// methods.
void ComWord::TypeDocumentText(std::u16string_view text) {
  Caller caller(memberIds_);
  Arguments args;
  args.Text(text);
  CallSelection(caller, RequireApplication(), *held_, "TypeText", args, {});
}

void ComWord::SelectionInsertRowsBelow(int32_t numRows) {
  Caller caller(memberIds_);
  CallSelection(caller, RequireApplication(), *held_, "InsertRowsBelow", {numRows}, false);
}

void ComWord::SelectionInsertRows(int32_t numRows) {
  Caller caller(memberIds_);
  CallSelection(caller, RequireApplication(), *held_, "InsertRows", {numRows}, false);
}

void ComWord::SelectionMoveRight(int32_t unit, int32_t count) {
  Caller caller(memberIds_);
  CallSelection(caller, RequireApplication(), *held_, "MoveRight", {unit, count}, true);
}

void ComWord::SelectionEndKey(int32_t unit) {
  Caller caller(memberIds_);
  CallSelection(caller, RequireApplication(), *held_, "EndKey", {unit}, true);
}

void ComWord::SelectionCollapse(int32_t direction) {
  Caller caller(memberIds_);
  CallSelection(caller, RequireApplication(), *held_, "Collapse", {direction}, false);
}

// Font is fetched from the Selection on each call and is not held.
void ComWord::SelectionFontSubscript(int32_t value) {
  Through(*held_, [&] {
    Caller caller(memberIds_);
    Member font = caller.Get(Selection(caller, RequireApplication(), *held_), "Font", "Font");
    Arguments args;
    args.Int(value);
    caller.Put(font, "Subscript", args);
  });
}

}  // namespace word
