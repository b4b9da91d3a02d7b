// A stand-in for Word's automation server, for the tests only: an out-of-process COM server
// registered (in a throwaway Wine prefix) under Word's CLSID. It answers the requests that the
// programs make through IDispatch from the embedded engine, records each call with the types
// of its arguments, and, like Word, stays after the programs end: until it is told to stop,
// when it saves the document.
//
//   word_stand_in.exe --log=PATH --save=PATH [--running] [--fail=Type.Member]
//                     [--switch-after=N] [--busy=N]
//   word_stand_in.exe --stop     ends the stand-in, which saves the document
//
// --running registers the application object as the running Word (GetActiveObject finds it)
// and no class factory. --fail makes that member fail with a Word error description.
// --switch-after makes another document (the same file opened again) Word's active one after
// the Nth call, as a user who clicks another window does; calls that reach it are logged with
// "[other document]". --busy rejects the first N calls as a busy Word does, alternately with
// RPC_E_CALL_REJECTED and RPC_E_SERVERCALL_RETRYLATER.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "backends/docx/docx_word.h"
#include "text/code_page.h"

namespace {

constexpr CLSID kWordApplication = {
    0x000209FF, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr const char* kStopEvent = "FillWordStandInStop";

struct Settings {
  std::string log;
  std::string save;
  bool running = false;
  bool stop = false;
  std::string fail;  // "Type.Member" that answers with an error
  long switchAfter = 0;
  long busy = 0;
};

Settings g_settings;
std::FILE* g_log = nullptr;
std::unique_ptr<text::CodePage> g_codePage;
std::unique_ptr<word::DocxWord> g_engine;
// The document that --switch-after makes active, and the file it opens.
std::unique_ptr<word::DocxWord> g_other;
std::u16string g_opened;
word::DocxWord* g_active = nullptr;  // Word's active document: the template's or the other
long g_calls = 0;

void Log(const std::string& line) {
  if (g_log == nullptr) return;
  std::fprintf(g_log, "%s\n", line.c_str());
  std::fflush(g_log);
}

std::string TypeOf(const VARIANT& v) {
  char text[64];
  switch (v.vt) {
    case VT_I4:
      std::snprintf(text, sizeof text, "VT_I4:%ld", static_cast<long>(v.lVal));
      return text;
    case VT_I2:
      return "VT_I2:" + std::to_string(v.iVal);
    case VT_BOOL:
      return "VT_BOOL:" + std::to_string(v.boolVal);
    case VT_BSTR:
      return "VT_BSTR";
    case VT_ERROR:
      std::snprintf(text, sizeof text, "VT_ERROR:%08lX", static_cast<unsigned long>(v.scode));
      return text;
    default:
      return "VT_" + std::to_string(v.vt);
  }
}

std::u16string Wide(const std::string& utf8OrAnsi) {
  try {
    return text::Utf8ToUtf16(utf8OrAnsi);
  } catch (const std::exception&) {
    return g_codePage->ToUtf16(utf8OrAnsi);
  }
}

// The arguments of one Invoke, first argument first; an omitted one reads as missing.
class Args {
 public:
  explicit Args(const DISPPARAMS* params) : params_(params) {}
  const VARIANT* At(size_t i) const {
    if (i >= params_->cArgs) return nullptr;
    const VARIANT* v = &params_->rgvarg[params_->cArgs - 1 - i];
    if (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND) return nullptr;
    return v;
  }
  int32_t Int(size_t i) const {
    const VARIANT* v = At(i);
    if (v == nullptr) throw word::WordError("argument " + std::to_string(i + 1) + " is missing");
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantChangeType(&copy, const_cast<VARIANT*>(v), 0, VT_I4))) {
      throw word::WordError("Type mismatch");
    }
    return copy.lVal;
  }
  std::u16string Text(size_t i) const {
    const VARIANT* v = At(i);
    if (v == nullptr || v->vt != VT_BSTR) throw word::WordError("Type mismatch");
    return std::u16string(reinterpret_cast<const char16_t*>(v->bstrVal), SysStringLen(v->bstrVal));
  }
  std::string Types() const {
    std::string out;
    for (UINT i = 0; i < params_->cArgs; ++i) {
      if (!out.empty()) out += ", ";
      out += TypeOf(params_->rgvarg[params_->cArgs - 1 - i]);
    }
    return out;
  }

 private:
  const DISPPARAMS* params_;
};

class Object;
using Answer = std::function<void(const Args& args, VARIANT* result)>;

struct MemberEntry {
  const wchar_t* name;
  Answer answer;
};

// One object of the object model: a type name, its members, a reference count.
class Object : public IDispatch {
 public:
  Object(std::string type, std::vector<MemberEntry> members,
         const word::DocxWord* document = nullptr)
      : type_(std::move(type)), members_(std::move(members)), document_(document) {}
  virtual ~Object() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    HRESULT result = S_OK;
    for (UINT n = 0; n < count; ++n) {
      ids[n] = DISPID_UNKNOWN;
      for (size_t i = 0; i < members_.size(); ++i) {
        if (n == 0 && lstrcmpiW(names[n], members_[i].name) == 0)
          ids[n] = static_cast<DISPID>(i + 1);
      }
      if (ids[n] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    Log("GetIDsOfNames " + type_ + "." + Narrow(names[0]));
    return result;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* info, UINT*) override {
    if (id < 1 || static_cast<size_t>(id) > members_.size()) return DISP_E_MEMBERNOTFOUND;
    const MemberEntry& member = members_[static_cast<size_t>(id) - 1];
    const std::string name = type_ + "." + Narrow(member.name);
    const char* kind = flags & DISPATCH_PROPERTYPUT ? "put" : "call";
    Args args(params);
    ++g_calls;
    if (g_calls <= g_settings.busy) {
      Log("Busy " + name);
      return g_calls % 2 == 1 ? RPC_E_CALL_REJECTED : RPC_E_SERVERCALL_RETRYLATER;
    }
    const bool other = document_ != nullptr && document_ == g_other.get();
    Log("Invoke " + name + " " + kind + "(" + args.Types() + ")" +
        (other ? " [other document]" : ""));
    VARIANT ignored;
    VariantInit(&ignored);
    try {
      if (name == g_settings.fail)
        throw word::WordError("The stand-in was told to fail " + name + ".");
      member.answer(args, result != nullptr ? result : &ignored);
    } catch (const std::exception& e) {
      VariantClear(&ignored);
      if (info != nullptr) {
        *info = EXCEPINFO{};
        info->scode = static_cast<SCODE>(0x800A16A0);  // a Word run-time error
        info->bstrSource = SysAllocString(L"Microsoft Word");
        const std::u16string text = Wide(e.what());
        info->bstrDescription = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                                  static_cast<UINT>(text.size()));
      }
      return DISP_E_EXCEPTION;
    }
    VariantClear(&ignored);
    if (g_calls == g_settings.switchAfter) SwitchDocument();
    return S_OK;
  }

 private:
  static std::string Narrow(const wchar_t* name) {
    std::string out;
    for (; *name != 0; ++name) out += static_cast<char>(*name);
    return out;
  }

  static void SwitchDocument() {
    if (g_opened.empty()) return;
    g_other = std::make_unique<word::DocxWord>(*g_codePage);
    g_other->Connect();
    g_other->DocumentsOpen(g_opened);
    g_active = g_other.get();
    Log("Switched to another document");
  }

  std::string type_;
  std::vector<MemberEntry> members_;
  const word::DocxWord* document_;  // the document the object belongs to, if any
  ULONG references_ = 1;
};

void ReturnObject(VARIANT* result, Object* object) {
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
}

void ReturnBool(VARIANT* result, bool value) {
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void ReturnInt(VARIANT* result, int32_t value) {
  result->vt = VT_I4;
  result->lVal = value;
}

Object* Font(word::DocxWord* d) {
  return new Object(
      "Font",
      {{L"Subscript", [d](const Args& a, VARIANT*) { d->SelectionFontSubscript(a.Int(0)); }}}, d);
}

Object* Selection(word::DocxWord* d) {
  return new Object(
      "Selection",
      {{L"TypeText", [d](const Args& a, VARIANT*) { d->SelectionTypeText(a.Text(0)); }},
       {L"InsertRowsBelow",
        [d](const Args& a, VARIANT*) { d->SelectionInsertRowsBelow(a.Int(0)); }},
       {L"InsertRows", [d](const Args& a, VARIANT*) { d->SelectionInsertRows(a.Int(0)); }},
       {L"MoveRight", [d](const Args& a, VARIANT*) { d->SelectionMoveRight(a.Int(0), a.Int(1)); }},
       {L"EndKey", [d](const Args& a, VARIANT*) { d->SelectionEndKey(a.Int(0)); }},
       {L"Collapse", [d](const Args& a, VARIANT*) { d->SelectionCollapse(a.Int(0)); }},
       {L"Font", [d](const Args&, VARIANT* r) { ReturnObject(r, Font(d)); }}},
      d);
}

Object* Window(word::DocxWord* d) {
  return new Object(
      "Window", {{L"Selection", [d](const Args&, VARIANT* r) { ReturnObject(r, Selection(d)); }}},
      d);
}

Object* Cell(word::DocxWord* d, int32_t table, int32_t row, int32_t column) {
  return new Object(
      "Cell", {{L"Select", [=](const Args&, VARIANT*) { d->TableCellSelect(table, row, column); }}},
      d);
}

Object* Rows(word::DocxWord* d, int32_t table) {
  return new Object(
      "Rows",
      {{L"Count", [=](const Args&, VARIANT* r) { ReturnInt(r, d->TableRowsCount(table)); }}}, d);
}

Object* Table(word::DocxWord* d, int32_t table) {
  return new Object(
      "Table",
      {{L"Rows", [=](const Args&, VARIANT* r) { ReturnObject(r, Rows(d, table)); }},
       {L"Cell",
        [=](const Args& a, VARIANT* r) { ReturnObject(r, Cell(d, table, a.Int(0), a.Int(1))); }}},
      d);
}

Object* Tables(word::DocxWord* d) {
  return new Object("Tables",
                    {{L"Item",
                      [d](const Args& a, VARIANT* r) {
                        const int32_t table = a.Int(0);
                        d->TableRowsCount(table);  // a missing table fails here
                        ReturnObject(r, Table(d, table));
                      }}},
                    d);
}

Object* Range(word::DocxWord* d, std::u16string name) {
  return new Object(
      "Range",
      {{L"InsertAfter",
        [d, name](const Args& a, VARIANT*) { d->BookmarkRangeInsertAfter(name, a.Text(0)); }}},
      d);
}

Object* Bookmark(word::DocxWord* d, std::u16string name) {
  return new Object(
      "Bookmark",
      {{L"Range", [d, name](const Args&, VARIANT* r) { ReturnObject(r, Range(d, name)); }},
       {L"Select", [d, name](const Args&, VARIANT*) { d->BookmarkSelect(name); }}},
      d);
}

Object* Bookmarks(word::DocxWord* d) {
  return new Object(
      "Bookmarks",
      {{L"Exists",
        [d](const Args& a, VARIANT* r) { ReturnBool(r, d->BookmarksExists(a.Text(0))); }},
       {L"Item",
        [d](const Args& a, VARIANT* r) {
          const std::u16string name = a.Text(0);
          if (!d->BookmarksExists(name)) {
            throw word::WordError("The requested member of the collection does not exist.");
          }
          ReturnObject(r, Bookmark(d, name));
        }}},
      d);
}

Object* Document(word::DocxWord* d) {
  return new Object(
      "Document",
      {{L"Activate",
        [d](const Args&, VARIANT*) {
          d->ActiveDocumentActivate();
          g_active = d;
        }},
       {L"Bookmarks", [d](const Args&, VARIANT* r) { ReturnObject(r, Bookmarks(d)); }},
       {L"Tables", [d](const Args&, VARIANT* r) { ReturnObject(r, Tables(d)); }},
       {L"ActiveWindow", [d](const Args&, VARIANT* r) { ReturnObject(r, Window(d)); }}},
      d);
}

word::DocxWord& Active() {
  if (g_active == nullptr || !g_active->HasDocument())
    throw word::WordError("This command is not available because no document is open.");
  return *g_active;
}

Object* Documents() {
  return new Object("Documents", {{L"Open", [](const Args& a, VARIANT* r) {
                                     g_opened = a.Text(0);
                                     g_engine->DocumentsOpen(g_opened);
                                     g_active = g_engine.get();
                                     ReturnObject(r, Document(g_engine.get()));
                                   }}});
}

Object* Application() {
  return new Object(
      "Application",
      {{L"Documents", [](const Args&, VARIANT* r) { ReturnObject(r, Documents()); }},
       {L"ActiveDocument", [](const Args&, VARIANT* r) { ReturnObject(r, Document(&Active())); }},
       {L"Selection", [](const Args&, VARIANT* r) { ReturnObject(r, Selection(&Active())); }},
       {L"Visible", [](const Args& a, VARIANT*) { g_engine->SetVisible(a.Int(0) != 0); }},
       {L"Activate", [](const Args&, VARIANT*) { g_engine->ApplicationActivate(); }}});
}

class Factory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    Log("CreateInstance");
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    Object* application = Application();
    const HRESULT result = application->QueryInterface(iid, object);
    application->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Serves calls until the stop event, or for two minutes at most.
void ServeUntilStopped() {
  const HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, kStopEvent);
  Log(g_settings.running ? "Running" : "Serving");
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &stop, FALSE, 120000, QS_ALLINPUT);
    if (woken != WAIT_OBJECT_0 + 1) break;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  CloseHandle(stop);
}

void SaveDocument() {
  if (g_settings.save.empty() || !g_engine->HasDocument()) return;
  try {
    g_engine->Save(g_settings.save, true);
    Log("Saved");
  } catch (const std::exception& e) {
    Log(std::string("Save failed: ") + e.what());
  }
}

int Serve() {
  Factory factory;
  DWORD registration = 0;
  HRESULT result;
  if (g_settings.running) {
    // Registered as the running Word only: GetActiveObject finds it, CoCreateInstance does not.
    Object* application = Application();
    result =
        RegisterActiveObject(application, kWordApplication, ACTIVEOBJECT_STRONG, &registration);
    application->Release();
  } else {
    result = CoRegisterClassObject(kWordApplication, &factory, CLSCTX_LOCAL_SERVER,
                                   REGCLS_SINGLEUSE, &registration);
  }
  if (FAILED(result)) {
    Log("registration failed");
    return 1;
  }
  ServeUntilStopped();
  if (g_settings.running) {
    RevokeActiveObject(registration, nullptr);
  } else {
    CoRevokeClassObject(registration);
  }
  SaveDocument();
  Log("Ended");
  return 0;
}

}  // namespace

int main() {
  for (const std::string& argument : app::SplitCommandLine(GetCommandLineA())) {
    auto value = [&](const char* name) -> std::optional<std::string> {
      const std::string prefix = std::string(name) + "=";
      if (argument.rfind(prefix, 0) != 0) return std::nullopt;
      return argument.substr(prefix.size());
    };
    if (auto log = value("--log")) g_settings.log = *log;
    if (auto save = value("--save")) g_settings.save = *save;
    if (auto fail = value("--fail")) g_settings.fail = *fail;
    if (auto after = value("--switch-after")) g_settings.switchAfter = std::stol(*after);
    if (auto busy = value("--busy")) g_settings.busy = std::stol(*busy);
    if (argument == "--running") g_settings.running = true;
    if (argument == "--stop") g_settings.stop = true;
  }
  if (g_settings.stop) {
    const HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, kStopEvent);
    if (stop == nullptr) return 1;
    SetEvent(stop);
    CloseHandle(stop);
    return 0;
  }
  if (!g_settings.log.empty()) g_log = std::fopen(g_settings.log.c_str(), "ab");
  Log(g_settings.running ? "Started running" : "Started");
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  g_codePage = std::make_unique<text::CodePage>(text::CodePage::DefaultName());
  g_engine = std::make_unique<word::DocxWord>(*g_codePage);
  const int status = Serve();
  g_other.reset();
  g_engine.reset();
  CoUninitialize();
  if (g_log != nullptr) std::fclose(g_log);
  return status;
}
