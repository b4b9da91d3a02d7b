#include "backends/com/com_word.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "i18n/translation.h"
#include "system/windows_error.h"

namespace word {
namespace {

// How long calls that Word rejects while busy are tried again, and how often.
constexpr unsigned long kBusyPatienceMs = 60'000;
constexpr long kBusyRetryMs = 250;

bool IsBusy(HRESULT result) {
  return result == RPC_E_CALL_REJECTED || result == RPC_E_SERVERCALL_RETRYLATER;
}

// Word.Application.
constexpr CLSID kWordApplication = {
    0x000209FF, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Word's own texts (descriptions, names) in the ANSI code page of the error box; a character
// that the code page lacks shows as '?' rather than losing the whole message.
std::string Ansi(const wchar_t* text, int length) {
  if (length <= 0) return {};
  const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

std::string Ansi(std::u16string_view text) {
  return Ansi(reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()));
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

std::string CodeText(HRESULT code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
  return hex;
}

// The system's text for a result code, as FormatMessage gives it.
std::string SystemText(HRESULT code) {
  const std::string text = sys::WindowsErrorText(static_cast<unsigned long>(code));
  if (text.empty()) return "error " + CodeText(code);
  return text + " (" + CodeText(code) + ")";
}

// Word's description from EXCEPINFO where it gives one, else the system's text for the code.
std::string FailureText(HRESULT result, EXCEPINFO& info) {
  std::string text;
  if (result == DISP_E_EXCEPTION) {
    if (info.pfnDeferredFillIn != nullptr) info.pfnDeferredFillIn(&info);
    const HRESULT code = info.scode != 0 ? info.scode : result;
    if (info.bstrDescription != nullptr && SysStringLen(info.bstrDescription) > 0) {
      text =
          Trimmed(Ansi(info.bstrDescription, static_cast<int>(SysStringLen(info.bstrDescription))));
    } else {
      text = SystemText(code);
    }
  } else {
    text = SystemText(result);
  }
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  return text;
}

// An IDispatch pointer owned by this handle.
class Dispatch {
 public:
  explicit Dispatch(IDispatch* object) : object_(object) {}
  ~Dispatch() {
    if (object_ != nullptr) object_->Release();
  }
  Dispatch(Dispatch&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Dispatch(const Dispatch&) = delete;
  Dispatch& operator=(const Dispatch&) = delete;
  Dispatch& operator=(Dispatch&&) = delete;
  IDispatch* get() const { return object_; }

 private:
  IDispatch* object_;
};

// The arguments of one call, in the order Word lists them, cleared with the object.
class Arguments {
 public:
  Arguments() = default;
  ~Arguments() {
    for (VARIANT& v : values_) VariantClear(&v);
  }
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  Arguments& Int(int32_t value) {
    VARIANT& v = Add();
    v.vt = VT_I4;
    v.lVal = value;
    return *this;
  }
  Arguments& Bool(bool value) {
    VARIANT& v = Add();
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return *this;
  }
  Arguments& Text(std::u16string_view text) {
    VARIANT& v = Add();
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                  static_cast<UINT>(text.size()));
    if (v.bstrVal == nullptr && !text.empty())
      throw WordError(i18n::Tr("out of memory for a text for Word"));
    return *this;
  }
  Arguments& Omitted() {
    VARIANT& v = Add();
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return *this;
  }

  // IDispatch takes the arguments last first.
  std::vector<VARIANT> Reversed() const { return {values_.rbegin(), values_.rend()}; }

 private:
  VARIANT& Add() {
    values_.emplace_back();
    VariantInit(&values_.back());
    return values_.back();
  }
  std::vector<VARIANT> values_;
};

// A VARIANT result, cleared with the object.
class Result {
 public:
  Result() { VariantInit(&value_); }
  ~Result() { VariantClear(&value_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  VARIANT* get() { return &value_; }

  Dispatch TakeObject(const std::string& request) {
    IDispatch* object = nullptr;
    if (value_.vt == VT_DISPATCH && value_.pdispVal != nullptr) {
      object = std::exchange(value_.pdispVal, nullptr);
      value_.vt = VT_EMPTY;
    } else if (value_.vt == VT_UNKNOWN && value_.punkVal != nullptr) {
      value_.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
    }
    if (object == nullptr) throw WordError(i18n::Tr("%1: Word returned no object", {request}));
    return Dispatch(object);
  }
  int32_t Int(const std::string& request) {
    if (FAILED(VariantChangeType(&value_, &value_, 0, VT_I4))) {
      throw WordError(i18n::Tr("%1: Word returned no number", {request}));
    }
    return value_.lVal;
  }
  bool Bool(const std::string& request) {
    if (FAILED(VariantChangeType(&value_, &value_, 0, VT_BOOL))) {
      throw WordError(i18n::Tr("%1: Word returned no truth value", {request}));
    }
    return value_.boolVal != VARIANT_FALSE;
  }

 private:
  VARIANT value_;
};

// One object of Word's object model reached by a request: its handle, its type in the object
// model (which keys the member ids) and the request that reached it (for error texts).
struct Member {
  Dispatch object;
  const char* type;
  std::string request;
};

class Caller {
 public:
  explicit Caller(ComWord::MemberIds& ids) : ids_(ids) {}

  // A property get or method call by name that returns the next object of the path.
  Member Get(const Member& from, const char* name, const char* type, const Arguments& args = {},
             const std::string& shown = {}) {
    Result result;
    const std::string request =
        Invoke(from, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, result.get(), shown);
    return Member{result.TakeObject(request), type, request};
  }
  void Call(const Member& on, const char* name, const Arguments& args = {},
            const std::string& shown = {}) {
    Result result;
    Invoke(on, name, DISPATCH_METHOD, args, result.get(), shown);
  }
  int32_t GetInt(const Member& from, const char* name) {
    Result result;
    const std::string request =
        Invoke(from, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, result.get(), {});
    return result.Int(request);
  }
  bool CallBool(const Member& on, const char* name, const Arguments& args,
                const std::string& shown) {
    Result result;
    const std::string request = Invoke(on, name, DISPATCH_METHOD, args, result.get(), shown);
    return result.Bool(request);
  }
  void Put(const Member& on, const char* name, const Arguments& value) {
    Invoke(on, name, DISPATCH_PROPERTYPUT, value, nullptr, {});
  }

 private:
  DISPID Id(const Member& on, const char* name, const std::string& request) {
    const std::string key = std::string(on.type) + "." + name;
    if (auto it = ids_.find(key); it != ids_.end()) return it->second;
    std::wstring wide(name, name + std::char_traits<char>::length(name));
    LPOLESTR names[] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT result =
        on.object.get()->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(result)) throw WordError(request + ": " + SystemText(result));
    ids_.emplace(key, id);
    return id;
  }

  // Returns the request as error texts name it, e.g. ActiveDocument.Tables.Item(2).
  std::string Invoke(const Member& on, const char* name, WORD flags, const Arguments& args,
                     VARIANT* result, const std::string& shown) {
    std::string request = (on.request.empty() ? "" : on.request + ".") + name + shown;
    const DISPID id = Id(on, name, request);
    std::vector<VARIANT> reversed = args.Reversed();
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    if (flags == DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &putId;
      params.cNamedArgs = 1;
    }
    EXCEPINFO info{};
    UINT badArgument = 0;
    // Where the message filter does not take the rejection (it comes back as the call's
    // result), the call is tried again here, within the same time.
    const ULONGLONG start = GetTickCount64();
    HRESULT hr;
    for (;;) {
      hr = on.object.get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &info,
                                   &badArgument);
      if (!IsBusy(hr)) break;
      const long delay = BusyRetryDelay(static_cast<unsigned long>(GetTickCount64() - start));
      if (delay < 0) break;
      Sleep(static_cast<DWORD>(delay));
    }
    if (FAILED(hr)) throw WordError(request + ": " + FailureText(hr, info));
    return request;
  }

  ComWord::MemberIds& ids_;
};

std::string Quoted(std::u16string_view text) {
  return "(\"" + Ansi(text) + "\")";
}

std::string Numbers(std::initializer_list<int32_t> values) {
  std::string out = "(";
  for (int32_t v : values) out += (out.size() > 1 ? ", " : "") + std::to_string(v);
  return out + ")";
}

}  // namespace

namespace {

Member Application(IDispatch* application) {
  application->AddRef();
  return Member{Dispatch(application), "Application", ""};
}

// Another handle to a held object, for a path that starts from it.
Member Share(const Member& held) {
  held.object.get()->AddRef();
  return Member{Dispatch(held.object.get()), held.type, held.request};
}

}  // namespace

// The retry policy of calls that Word rejects while busy.
long BusyRetryDelay(unsigned long elapsedMs) {
  return elapsedMs < kBusyPatienceMs ? kBusyRetryMs : -1;
}

// Word calls the filter when it rejects a call of this thread; the call is tried again after
// the delay the filter returns, or fails with Word's refusal once it returns -1.
struct ComWord::MessageFilter : public IMessageFilter {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IMessageFilter) {
      *object = static_cast<IMessageFilter*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Owned by the connection, which revokes it before it goes.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
    return SERVERCALL_ISHANDLED;
  }
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD elapsedMs, DWORD) override {
    return static_cast<DWORD>(BusyRetryDelay(elapsedMs));
  }
  DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override {
    return PENDINGMSG_WAITDEFPROCESS;
  }

  IMessageFilter* previous = nullptr;
  bool registered = false;
};

// What the requests go through, fetched once from the document that Documents.Open returned.
// A request that fails lets go of all but the document, so that the next one fetches afresh.
struct ComWord::Held {
  std::optional<Member> document;
  std::optional<Member> bookmarks;
  std::optional<Member> tables;
  std::optional<Member> selection;
  std::map<int32_t, Member> table;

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
  if (slot) return Share(*slot);
  Member found = caller.Get(Document(caller, application, held), name, type);
  if (!held.document) return found;
  return Share(slot.emplace(std::move(found)));
}

// The selection of the document's own window (before a document is open, Word's).
Member Selection(Caller& caller, IDispatch* application, ComWord::Held& held) {
  if (held.selection) return Share(*held.selection);
  if (!held.document) return caller.Get(Application(application), "Selection", "Selection");
  Member window = caller.Get(Share(*held.document), "ActiveWindow", "Window");
  return Share(held.selection.emplace(caller.Get(window, "Selection", "Selection")));
}

Member Table(Caller& caller, IDispatch* application, ComWord::Held& held, int32_t table) {
  if (auto found = held.table.find(table); found != held.table.end()) return Share(found->second);
  Member tables = FromDocument(caller, application, held, held.tables, "Tables", "Tables");
  Arguments index;
  index.Int(table);
  Member item = caller.Get(tables, "Item", "Table", index, Numbers({table}));
  if (!held.document) return item;
  return Share(held.table.emplace(table, std::move(item)).first->second);
}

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
  Arguments args;
  for (int32_t n : numbers) args.Int(n);
  if (extendOmitted) args.Omitted();
  CallSelection(caller, application, held, name, args, Numbers(numbers));
}

}  // namespace

ComWord::ComWord() : held_(std::make_unique<Held>()) {}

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
  if (FAILED(result))
    throw WordError(i18n::Tr("cannot reach or start Word: %1", {SystemText(result)}));
  application_ = application;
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
  held_ = std::make_unique<Held>();
  held_->document.emplace(std::move(document));
}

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

void ComWord::InsertAfterBookmarkRange(std::u16string_view name, std::u16string_view text) {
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

void ComWord::TypeTextAtSelection(std::u16string_view text) {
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
