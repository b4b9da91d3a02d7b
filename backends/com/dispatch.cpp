/*
 * Carries out the late-bound calls of the COM backend. Each Caller method builds the request's
 * name for error texts and gets the member id through Id, once per "Type.Member" key. It then
 * reverses the arguments into DISPPARAMS and invokes, trying again while Word answers busy until
 * BusyRetryDelay returns -1. A failed call throws a WordError that joins the request with Word's
 * EXCEPINFO description, or with the system's text for the code. A Result turns Word's value into
 * an owned Dispatch, a number or a truth value, and throws when the value cannot be one.
 */
#include "backends/com/dispatch.h"

#include <cstdio>

#include "i18n/translation.h"
#include "system/windows_error.h"
#include "word/word_connection.h"

namespace word::dispatch {
namespace {

// How long calls that Word rejects while busy are tried again, and how often.
constexpr unsigned long kBusyPatienceMs = 60'000;
constexpr long kBusyRetryMs = 250;

// The two codes COM gives when the server refuses a call or asks for it later; no other failure is
// tried again.
bool IsBusy(HRESULT result) {
  return result == RPC_E_CALL_REJECTED || result == RPC_E_SERVERCALL_RETRYLATER;
}

// Word's own texts (descriptions, names) in the ANSI code page of the error box; a character
// that the code page lacks shows as '?' rather than losing the whole message.
std::string Ansi(const wchar_t* text, int length) {
  // Empty input returns at once, before any size query.
  if (length <= 0) return {};
  // The first call, with no buffer, gives the byte count; the second fills a string of exactly
  // that size.
  const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

std::string Ansi(std::u16string_view text) {
  // char16_t and wchar_t are both 16-bit UTF-16 units on Windows, so the cast reads the same
  // units.
  return Ansi(reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()));
}

std::string CodeText(HRESULT code) {
  char hex[16];
  // The unsigned cast prints a negative HRESULT as its eight hex digits, e.g. DISP_E_EXCEPTION as
  // "0x80020009".
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
  return hex;
}

// Word's description from EXCEPINFO where it gives one, else the system's text for the code.
std::string FailureText(HRESULT result, EXCEPINFO& info) {
  std::string text;
  if (result == DISP_E_EXCEPTION) {
    // A server may defer filling EXCEPINFO; the callback has to run before the fields are read.
    if (info.pfnDeferredFillIn != nullptr) info.pfnDeferredFillIn(&info);
    // A zero scode means Word gave no code of its own, so the text falls back to the dispatch
    // exception code.
    const HRESULT code = info.scode != 0 ? info.scode : result;
    if (info.bstrDescription != nullptr && SysStringLen(info.bstrDescription) > 0) {
      text = sys::WithoutLineEnd(
          Ansi(info.bstrDescription, static_cast<int>(SysStringLen(info.bstrDescription))));
    } else {
      text = SystemText(code);
    }
  } else {
    text = SystemText(result);
  }
  // These strings are the caller's to free after Invoke; on a non-exception failure they stay null
  // from the zeroed EXCEPINFO, and SysFreeString accepts null.
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  return text;
}

}  // namespace

std::string SystemText(HRESULT code) {
  const std::string text = sys::WindowsErrorText(static_cast<unsigned long>(code));
  // With no system text the result is "error " plus the hex code; otherwise the text is followed
  // by the code in parentheses.
  if (text.empty()) return "error " + CodeText(code);
  return text + " (" + CodeText(code) + ")";
}

Arguments& Arguments::Text(std::u16string_view text) {
  VARIANT& v = Add();
  v.vt = VT_BSTR;
  // The length is passed, so the view need not end in a null. Only a null result for non-empty
  // text counts as failure; the VARIANT is already in values_, so it is cleared either way.
  v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                static_cast<UINT>(text.size()));
  if (v.bstrVal == nullptr && !text.empty())
    throw WordError(i18n::Tr("out of memory for a text for Word"));
  return *this;
}

Dispatch Result::TakeObject(const std::string& request) {
  IDispatch* object = nullptr;
  // The pointer is moved out and vt reset, so the Result's VariantClear does not release it a
  // second time.
  if (value_.vt == VT_DISPATCH && value_.pdispVal != nullptr) {
    object = std::exchange(value_.pdispVal, nullptr);
    value_.vt = VT_EMPTY;
  } else if (value_.vt == VT_UNKNOWN && value_.punkVal != nullptr) {
    // QueryInterface adds its own reference; the IUnknown stays in value_ and is released by the
    // Result's destructor.
    value_.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
  }
  // Covers an empty or non-object value and a failed QueryInterface alike.
  if (object == nullptr) throw WordError(i18n::Tr("%1: Word returned no object", {request}));
  return Dispatch(object);
}

int32_t Result::Int(const std::string& request) {
  // Converts in place, so a VT_I2 or a string such as "3" becomes VT_I4; anything that cannot
  // convert throws with the request's name.
  if (FAILED(VariantChangeType(&value_, &value_, 0, VT_I4))) {
    throw WordError(i18n::Tr("%1: Word returned no number", {request}));
  }
  return value_.lVal;
}

bool Result::Bool(const std::string& request) {
  if (FAILED(VariantChangeType(&value_, &value_, 0, VT_BOOL))) {
    throw WordError(i18n::Tr("%1: Word returned no truth value", {request}));
  }
  // VARIANT_TRUE is -1; any non-zero value counts as true.
  return value_.boolVal != VARIANT_FALSE;
}

Member Share(const Member& held) {
  // The AddRef pays for the reference that the new Dispatch releases, so each handle owns one. The
  // type and request are copied so that paths from the share keep their id keys and error names.
  held.object.get()->AddRef();
  return Member{Dispatch(held.object.get()), held.type, held.request};
}

Member Caller::Get(const Member& from, const char* name, const char* type, const Arguments& args,
                   const std::string& shown) {
  Result result;
  // Both flags let a name be either a property or a method taking arguments, as in Tables.Item(2).
  const std::string request =
      Invoke(from, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, result.get(), shown);
  return Member{result.TakeObject(request), type, request};
}

void Caller::Call(const Member& on, const char* name, const Arguments& args,
                  const std::string& shown) {
  Result result;
  Invoke(on, name, DISPATCH_METHOD, args, result.get(), shown);
}

int32_t Caller::GetInt(const Member& from, const char* name) {
  Result result;
  const std::string request =
      Invoke(from, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, result.get(), {});
  return result.Int(request);
}

bool Caller::CallBool(const Member& on, const char* name, const Arguments& args,
                      const std::string& shown) {
  Result result;
  const std::string request = Invoke(on, name, DISPATCH_METHOD, args, result.get(), shown);
  return result.Bool(request);
}

void Caller::Put(const Member& on, const char* name, const Arguments& value) {
  // A property put returns nothing, so no result buffer is passed.
  Invoke(on, name, DISPATCH_PROPERTYPUT, value, nullptr, {});
}

DISPID Caller::Id(const Member& on, const char* name, const std::string& request) {
  // The cache is the MemberIds map handed to the constructor, so every Caller sharing that map
  // asks Word for a name once per type.
  const std::string key = std::string(on.type) + "." + name;
  if (auto it = ids_.find(key); it != ids_.end()) return it->second;
  // Widens byte by byte, which holds only for ASCII member names.
  std::wstring wide(name, name + std::char_traits<char>::length(name));
  LPOLESTR names[] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT result =
      on.object.get()->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(result)) throw WordError(request + ": " + SystemText(result));
  ids_.emplace(key, id);
  return id;
}

std::string Caller::Invoke(const Member& on, const char* name, WORD flags, const Arguments& args,
                           VARIANT* result, const std::string& shown) {
  // For example, request "ActiveDocument.Tables", name "Item" and shown "(2)" give
  // "ActiveDocument.Tables.Item(2)"; an object with an empty request gives just the name.
  std::string request = (on.request.empty() ? "" : on.request + ".") + name + shown;
  const DISPID id = Id(on, name, request);
  // The reversed VARIANTs are plain copies that share the strings args owns; args clears them, so
  // params must not outlive args.
  std::vector<VARIANT> reversed = args.Reversed();
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A property put has to pass its value as the named DISPID_PROPERTYPUT argument.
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
    // The delay is measured from the first try: 250 ms until 60000 ms have passed, then -1 ends
    // the loop and the busy code is thrown below as a failure.
    const long delay = BusyRetryDelay(static_cast<unsigned long>(GetTickCount64() - start));
    if (delay < 0) break;
    Sleep(static_cast<DWORD>(delay));
  }
  if (FAILED(hr)) throw WordError(request + ": " + FailureText(hr, info));
  return request;
}

std::string Quoted(std::u16string_view text) {
  return "(\"" + Ansi(text) + "\")";
}

std::string Numbers(std::initializer_list<int32_t> values) {
  std::string out = "(";
  // A size above 1 means a number already follows "(", so {1, 2} gives "(1, 2)" and an empty list
  // gives "()".
  for (int32_t v : values) out += (out.size() > 1 ? ", " : "") + std::to_string(v);
  return out + ")";
}

// The retry policy of calls that Word rejects while busy.
long BusyRetryDelay(unsigned long elapsedMs) {
  // For example, 59999 ms gives 250 and 60000 ms gives -1.
  return elapsedMs < kBusyPatienceMs ? kBusyRetryMs : -1;
}

}  // namespace word::dispatch
