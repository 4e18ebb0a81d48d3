// Small helpers of the legacy host's sources: number and variant texts with defaults, narrow
// conversion, tasks from callables, the do-nothing IDispatch part of the core's old-interface
// objects and the owning holders of old-interface pointers, OmbrixLib texts, handles and clip
// regions. UI thread unless a helper says otherwise.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "core_library/CallableAdapters.h"
#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIServices.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/com/automation.h"
#include "platform/gdi.h"

// The C run time's wide unsigned 64-bit conversion: a null text gives the default, and so does
// an out-of-range number; an empty or non-numeric text gives 0.
ULONGLONG TextToUInt64OrDefault(LPCWSTR text, ULONGLONG defaultValue, int radix);
// The same for a text value, which the call consumes; a missing value reads as empty text and
// so gives 0, not the default.
ULONGLONG ValueToUInt64OrDefault(RefHolder* holder, ULONGLONG defaultValue, int radix);
// The window-enumeration callback for EnumWindows; the parameter is a
// std::function<void(HWND, bool* stop)>*. FALSE (stop) when the callable set the flag or the
// parameter is null.
BOOL EnumWindowsAdapter(HWND window, LPARAM parameter);
// A null or empty text, an out-of-range or an unparsable number give the default.
double TextToDoubleOrDefault(LPCWSTR text, double defaultValue);
// The variant's text by its kind (text, bool, double, then the integers as unsigned); empty for
// no variant.
CStringW VariantToCString(YzIVariant* value);
// Consumes the holder; empty when it holds no variant.
CStringW VariantHolderToCString(RefHolder* holder);
// A new text variant with one reference for the caller; null when memory runs out.
YzIVariant* NewVariantFromString(LPCWSTR text);
bool CStringEqualsText(const std::u16string& text, LPCWSTR other);
// A new YyxAlloc block with the text and its terminator, for the receiver to free with YyxFree;
// null when memory runs out.
WCHAR* CopyStringToYyxAlloc(const std::u16string& text);

// A task for TaskService that runs the callable; one reference for the caller, null when memory
// runs out.
YzITask* MakeLegacyTask(std::function<void()> callable);

// An action whose work is a function object, for the action manager: Execute runs it with the
// action's argument as the manager passed it (an empty one throws std::bad_function_call). One
// reference for the caller; null when memory runs out.
inline YzIAction* MakeCallableAction(ActionFunction callable) { return MakeAction(std::move(callable)); }

// The IDispatch members of the core's old-interface objects, which are reached only through
// their own operations. As an entry of tw::ComObject it answers as the interface.
template <class Interface>
class NullDispatch : public Interface {
 public:
  using ComInterface = Interface;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

// Owns one reference of an old plug-in's object. Old plug-in code lies outside the system: an
// exception out of its Release is caught, and the pointer is then kept (the object's state is
// unknown, so it is not released twice).
template <class T>
class LegacyInterfacePtr {
 public:
  LegacyInterfacePtr() = default;
  explicit LegacyInterfacePtr(T* adopted) : ptr_(adopted) {}
  LegacyInterfacePtr(const LegacyInterfacePtr&) = delete;
  LegacyInterfacePtr& operator=(const LegacyInterfacePtr&) = delete;
  LegacyInterfacePtr(LegacyInterfacePtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  // Lists of holders close their gaps by moving.
  LegacyInterfacePtr& operator=(LegacyInterfacePtr&& other) noexcept {
    if (this != &other) {
      Release();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  virtual ~LegacyInterfacePtr() { Release(); }

  void Release() {
    if (!ptr_) return;
    try {
      ptr_->Release();
      ptr_ = nullptr;
    } catch (...) {
    }
  }
  // Unguarded, for an out-parameter of QueryInterface or a getter.
  T** ReleaseAndGetAddress() {
    if (ptr_) ptr_->Release();
    ptr_ = nullptr;
    return &ptr_;
  }
  T* Get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

// The legacy client's module of the interface, as old code gets it; empty when the client or
// the module is missing.
template <class Module>
LegacyInterfacePtr<Module> ClientModule() {
  YIClient* client = YyxGetClient();
  Module* module = nullptr;
  if (!client || !client->GetModuleInterface(__uuidof(Module), reinterpret_cast<void**>(&module))) module = nullptr;
  return LegacyInterfacePtr<Module>(module);
}

// A text OmbrixLib handed out through an out-parameter (a YyxAlloc block), freed with YyxFree.
class FrameworkStringBuffer {
 public:
  FrameworkStringBuffer() = default;
  FrameworkStringBuffer(const FrameworkStringBuffer&) = delete;
  FrameworkStringBuffer& operator=(const FrameworkStringBuffer&) = delete;
  ~FrameworkStringBuffer();
  WCHAR** Put();
  const WCHAR* Get() const { return text_; }
  // The text, empty for none.
  std::u16string Text() const { return text_ ? std::u16string(text_) : std::u16string(); }

 private:
  WCHAR* text_ = nullptr;
};

// A kernel handle closed once, however many threads call Close at the same time.
class HandleHolder {
 public:
  explicit HandleHolder(HANDLE handle = nullptr) : handle_(handle) {}
  HandleHolder(const HandleHolder&) = delete;
  HandleHolder& operator=(const HandleHolder&) = delete;
  ~HandleHolder() { Close(); }
  void Close();
  HANDLE Get() const { return handle_.load(); }

 private:
  std::atomic<HANDLE> handle_;
};

// A rectangular clip region, deselected from its device context before it is deleted.
class ClipRegion {
 public:
  explicit ClipRegion(HDC dc = nullptr) : dc_(dc) {}
  ClipRegion(const ClipRegion&) = delete;
  ClipRegion& operator=(const ClipRegion&) = delete;
  ~ClipRegion() { Free(); }
  void SetRect(int left, int top, int right, int bottom);
  HRGN Get() const { return region_; }

 private:
  void Free();
  HRGN region_ = nullptr;
  HDC dc_ = nullptr;
};
