// The IDispatch toolkit of the COM backend (Windows): late-bound calls by name on the objects
// that Word hands over, their arguments and results as owned values, the member ids asked once
// per type, the failure texts that name the request (Word's own description, else the system's
// text for the code), and the retry of calls that Word rejects while busy. It walks no path of
// Word's object model: com_word.* does.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace word::dispatch {

// While Word is busy (a dialog open) it rejects calls: how long to wait before the next try,
// given the time since the call was first made, or -1 when it has been refused long enough.
long BusyRetryDelay(unsigned long elapsedMs);

// The member ids looked up so far, by "Type.Member"; each is asked of Word once.
using MemberIds = std::map<std::string, long>;

// The system's text for a result code, as FormatMessage gives it.
std::string SystemText(HRESULT code);

// Arguments as error texts show them after the request's name: ("text"), (1, 2).
std::string Quoted(std::u16string_view text);
std::string Numbers(std::initializer_list<int32_t> values);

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
  Arguments& Text(std::u16string_view text);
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

  Dispatch TakeObject(const std::string& request);
  int32_t Int(const std::string& request);
  bool Bool(const std::string& request);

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

// Another handle to a held object, for a path that starts from it.
Member Share(const Member& held);

// The calls by name; a failure throws WordError that names the request and why it failed.
class Caller {
 public:
  explicit Caller(MemberIds& ids) : ids_(ids) {}

  // A property get or method call by name that returns the next object of the path.
  Member Get(const Member& from, const char* name, const char* type, const Arguments& args = {},
             const std::string& shown = {});
  void Call(const Member& on, const char* name, const Arguments& args = {},
            const std::string& shown = {});
  int32_t GetInt(const Member& from, const char* name);
  bool CallBool(const Member& on, const char* name, const Arguments& args,
                const std::string& shown);
  void Put(const Member& on, const char* name, const Arguments& value);

 private:
  DISPID Id(const Member& on, const char* name, const std::string& request);
  // Returns the request as error texts name it, e.g. ActiveDocument.Tables.Item(2).
  std::string Invoke(const Member& on, const char* name, WORD flags, const Arguments& args,
                     VARIANT* result, const std::string& shown);

  MemberIds& ids_;
};

// Word calls the filter when it rejects a call of this thread; the call is tried again after
// the delay the filter returns, or fails with Word's refusal once it returns -1.
struct MessageFilter : public IMessageFilter {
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

}  // namespace word::dispatch
