// Interface references inside the core: ComPtr owns one reference; RefHolder carries a new
// reference from a function to its caller, whose smart pointer takes it over. Beside them the
// readers that turn a held value object into text, a number or a bool, and the parsers of
// texts that stand for bools and numbers. Holders may be dropped on any thread (atomic count);
// a ComPtr belongs to one thread at a time.
#pragma once

#include <atomic>
#include <string>
#include <type_traits>
#include <utility>

#include "core_library/YzIServices.h"
#include "core_library/YzIValueObjects.h"
#include "platform/atl/string.h"
#include "platform/com/object.h"

using ATL::CStringW;

// {interface, count}: a new holder owns one reference of its interface and has count 1.
class RefHolder {
 public:
  // Takes over the caller's reference (no AddRef); null only when memory runs out.
  static RefHolder* Create(IUnknown* object);

  IUnknown* Get() const { return object_; }
  void AddRef() { ++count_; }
  // The drop that reaches zero releases the interface and frees the holder.
  void Drop();

 private:
  explicit RefHolder(IUnknown* object) : object_(object) {}
  IUnknown* object_;
  std::atomic<LONG> count_{1};
};

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  // Adopts a reference the caller already owns.
  static ComPtr Adopt(T* object) noexcept {
    ComPtr p;
    p.ptr_ = object;
    return p;
  }
  // Adds a reference of its own.
  explicit ComPtr(T* object) noexcept : ptr_(object) {
    if (ptr_) ptr_->AddRef();
  }
  ComPtr(const ComPtr& other) noexcept : ComPtr(other.ptr_) {}
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  // Takes over the reference of a pointer to a derived class, or of a new object's holder.
  template <class U>
    requires std::is_convertible_v<U*, T*>
  ComPtr(ComPtr<U>&& other) noexcept : ptr_(other.Detach()) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  ComPtr(tw::ComRef<U>&& made) noexcept : ptr_(made.Detach()) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~ComPtr() {
    if (ptr_) ptr_->Release();
  }

  // From a holder, consuming it: IUnknown takes the interface over as it is, a typed pointer
  // asks it for its interface (and stays empty when the object lacks it).
  static ComPtr FromHolder(RefHolder* holder) {
    ComPtr p;
    p.AssignFromHolder(holder);
    return p;
  }
  void AssignFromHolder(RefHolder* holder) {
    T* next = nullptr;
    if (holder && holder->Get()) {
      if constexpr (std::is_same_v<T, IUnknown>) {
        next = holder->Get();
        next->AddRef();
      } else {
        holder->Get()->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&next));
      }
    }
    if (holder) holder->Drop();
    T* old = std::exchange(ptr_, next);
    if (old) old->Release();
  }
  // A new holder with a reference of its own; null for an empty pointer.
  RefHolder* ToHolder() const {
    if (!ptr_) return nullptr;
    ptr_->AddRef();
    RefHolder* holder = RefHolder::Create(ptr_);
    if (!holder) ptr_->Release();
    return holder;
  }

  T* Get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }
  // For out-pointers: releases what is held first.
  T** Put() noexcept {
    Reset();
    return &ptr_;
  }
  void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }
  T* Detach() noexcept { return std::exchange(ptr_, nullptr); }
  void Reset() noexcept {
    if (T* old = std::exchange(ptr_, nullptr)) old->Release();
  }
  // QueryInterface into another typed pointer.
  template <class U>
  ComPtr<U> As() const {
    ComPtr<U> p;
    if (ptr_) ptr_->QueryInterface(__uuidof(U), p.PutVoid());
    return p;
  }

 private:
  T* ptr_ = nullptr;
};

template <class T>
RefHolder* MakeHolderFromPtr(const ComPtr<T>& ptr) {
  return ptr.ToHolder();
}

using UnknownPtr = ComPtr<IUnknown>;

// Both none, or both answering the same IUnknown: COM's test of identity, as one object hands
// out a different pointer for each of its interfaces. An object that answers no IUnknown is
// the same as nothing else.
inline bool IsSameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return !a && !b;
  UnknownPtr first, second;
  if (FAILED(a->QueryInterface(IID_IUnknown, first.PutVoid())) ||
      FAILED(b->QueryInterface(IID_IUnknown, second.PutVoid())))
    return false;
  return first.Get() == second.Get();
}
using StringPtr = ComPtr<YzIString>;
using VariantPtr = ComPtr<YzIVariant>;
using HandlePtr = ComPtr<YzIHandle>;
using PropertyServicePtr = ComPtr<YzIPropertyService>;
using PluginServicePtr = ComPtr<YzIPluginService>;
using GlobalStorageServicePtr = ComPtr<YzIGlobalStorageService>;
using FactoryServicePtr = ComPtr<YzIFactoryService>;
// Declared in their own headers, which a user of the pointer includes.
class YzITranslatorService;
class YzIDirectoryService;
class YzIIniProfile;
class YzITaskService;
class YzIWidgetService;
class YzIWindow;
class YzIWindowOrderManager;
class YzIJsonUtil;
using TranslatorServicePtr = ComPtr<YzITranslatorService>;
using DirectoryServicePtr = ComPtr<YzIDirectoryService>;
using IniProfilePtr = ComPtr<YzIIniProfile>;
using TaskServicePtr = ComPtr<YzITaskService>;
using WidgetServicePtr = ComPtr<YzIWidgetService>;
using WindowPtr = ComPtr<YzIWindow>;
using WindowOrderManagerPtr = ComPtr<YzIWindowOrderManager>;
using JsonUtilPtr = ComPtr<YzIJsonUtil>;

// --- reading values as text ---
// The string's text, or the default when there is no string, the call fails or gives null.
CStringW GetStringFromInterface(YzIString* string, const CStringW& defaultText);
template <class T>
CStringW GetStringFromPtr(const ComPtr<T>& ptr, const CStringW& defaultText) {
  return GetStringFromInterface(ptr.Get(), defaultText);
}
// Holder forms consume the holder; an object that is no YzIString gives the default.
CStringW GetStringFromHolder(RefHolder* holder, const CStringW& defaultText);
std::u16string GetStdStringFromInterface(YzIString* string, const std::u16string& defaultText);
std::u16string GetStdStringFromHolder(RefHolder* holder, const std::u16string& defaultText);
// "true" and "false" exactly; anything else gives the default.
bool GetBoolFromHolder(RefHolder* holder, bool defaultValue);
// A YzIString as its text, a YzIVariant by its kind (bool, double, then the integers read as
// unsigned and written "%f"), anything else the default. Consumes the holder.
CStringW ValueToCString(RefHolder* holder, const CStringW& defaultText);
CStringW BoolToCString(bool value);
CStringW DoubleToCString(double value);  // "%f"
// "0x" and the full pointer in upper-case hexadecimal digits.
CStringW PointerToCString(UINT_PTR value);
CStringW UIntToCString(UINT value);        // "%u"
CStringW UInt64ToCString(ULONGLONG value);  // "%I64u"
std::u16string CStringToStdString(const CStringW& text);

// --- parsers; a null text gives the default ---
bool ParseBoolText(LPCWSTR text, bool defaultValue);
bool ParseBoolFromCString(const CStringW& text, bool defaultValue);
// The C run-time's wide unsigned conversion with 32-bit range: text without a leading number
// gives 0, trailing characters are ignored, and only an out-of-range value gives the default.
ULONG ParseULongOr(LPCWSTR text, ULONG defaultValue, int base);
ULONG ParseULongOrFromCString(const CStringW& text, ULONG defaultValue, int base);
// Windows 6.0 or later; the first answer is kept for the life of the process.
bool IsWindowsVistaOrLater();
// Windows 6.1 or later; likewise.
bool IsWindows7OrLater();
