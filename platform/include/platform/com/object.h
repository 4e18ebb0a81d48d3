// COM objects written once. ComObject gives a class QueryInterface from the list of interfaces
// it names, an atomic reference count that starts at 1, and Make, which hands the new object out
// in a holder; the last Release deletes it. OwnedComObject and UncountedComObject are the same
// for objects whose owner decides their lifetime (a stack, a member): the first keeps a count
// that reaching zero leaves alone, the second counts nothing. ComInterfaces is the QueryInterface
// alone, for classes whose count lives in fields of their own.
//
//   class Reader final : public tw::ComObject<Reader, IReader, tw::AlsoAnswers<IStream, kOldStreamId>> {
//    public:
//     explicit Reader(std::u16string path);
//     ...
//   };
//   tw::ComRef<Reader> reader = Reader::Make(u"a.txt");  // count 1, owned by the holder
//
// Each entry of the list is a base of the object and one answer of QueryInterface:
//   I                         the interface I, answered under its id;
//   tw::AlsoAnswers<I, id...> I, answered under its id and under each further id (an older id of
//                             the interface, or a private id by which the object's own code
//                             recognises it);
//   P                         a class that implements an interface for several objects and
//                             names it as `using ComInterface = I;`, answered as I.
// IUnknown is answered by the first entry, unless IUnknown itself is an entry (a class whose
// interfaces derive from IUnknown virtually has an IUnknown of its own); an id no entry answers
// gives E_NOINTERFACE and a null out-pointer. Every answer is AddRef'd through the object's AddRef.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com/unknown.h"

namespace tw {

template <class Interface, IID... Ids>
struct AlsoAnswers {};

namespace com_detail {

template <class Part>
struct NamedInterface {
  using type = Part;
};
template <class Part>
  requires requires { typename Part::ComInterface; }
struct NamedInterface<Part> {
  using type = typename Part::ComInterface;
};

// The base an entry adds to the object, the interface it answers as, and the ids it answers.
template <class Entry>
struct EntryTraits {
  using Base = Entry;
  using Interface = typename NamedInterface<Entry>::type;
  static bool Answers(REFIID iid) { return iid == kInterfaceId<Interface>; }
};
template <class Part, IID... Ids>
struct EntryTraits<AlsoAnswers<Part, Ids...>> {
  using Base = Part;
  using Interface = typename NamedInterface<Part>::type;
  static bool Answers(REFIID iid) { return iid == kInterfaceId<Interface> || ((iid == Ids) || ...); }
};

template <class Entry>
using BaseOf = typename EntryTraits<Entry>::Base;

template <class First, class... Rest>
struct FirstOf {
  using type = First;
};

}  // namespace com_detail

// QueryInterface over a list of entries (see the top of this file) for an object of any class
// that derives from each entry's base: an exported class whose count lives in fields of its own
// forwards its QueryInterface here.
template <class... Entries>
struct ComInterfaces {
  static_assert(sizeof...(Entries) > 0, "a COM object answers at least one interface");

  // The interface pointer for `iid`, with no reference added; null when no entry answers it.
  template <class Object>
  static void* Find(Object* object, REFIID iid) {
    void* found = nullptr;
    (void)((com_detail::EntryTraits<Entries>::Answers(iid) ? (found = AsInterface<Entries>(object), true) : false) ||
           ...);
    if (!found && iid == IID_IUnknown) found = AsInterface<typename com_detail::FirstOf<Entries...>::type>(object);
    return found;
  }

  template <class Object>
  static HRESULT Query(Object* object, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = Find(object, iid);
    if (!*out) return E_NOINTERFACE;
    object->AddRef();  // the object's own AddRef, whichever class defines it
    return S_OK;
  }

 private:
  template <class Entry, class Object>
  static void* AsInterface(Object* object) {
    using Traits = com_detail::EntryTraits<Entry>;
    return static_cast<typename Traits::Interface*>(static_cast<typename Traits::Base*>(object));
  }
};

// Owns one reference of a COM object; what ComObject::Make hands out. It moves and never copies,
// so that a reference has one owner; Detach hands the reference to the caller.
template <class T>
class ComRef {
 public:
  ComRef() noexcept = default;
  ComRef(std::nullptr_t) noexcept {}
  // Takes over a reference the caller owns.
  static ComRef Adopt(T* object) noexcept {
    ComRef ref;
    ref.ptr_ = object;
    return ref;
  }
  ComRef(ComRef&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  ComRef(ComRef<U>&& other) noexcept : ptr_(other.Detach()) {}
  ComRef& operator=(ComRef&& other) noexcept {
    ComRef(std::move(other)).Swap(*this);
    return *this;
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() { Reset(); }

  T* Get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }
  T* Detach() noexcept { return std::exchange(ptr_, nullptr); }
  void Reset() noexcept {
    if (T* old = std::exchange(ptr_, nullptr)) old->Release();
  }

 private:
  void Swap(ComRef& other) noexcept { std::swap(ptr_, other.ptr_); }
  T* ptr_ = nullptr;
};

namespace com_detail {

// The entries' bases and QueryInterface from them; AddRef and Release are declared once here, so
// that they are one function however many interfaces the object has.
template <class... Entries>
class Answering : public BaseOf<Entries>... {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return ComInterfaces<Entries...>::Query(this, iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override = 0;
  STDMETHODIMP_(ULONG) Release() override = 0;

 protected:
  Answering() = default;
  ~Answering() = default;
};

// A count that starts at 1, the reference of whoever made the object, unless the owner says
// otherwise. Any thread may change it.
template <class... Entries>
class Counted : public Answering<Entries...> {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }

 protected:
  explicit Counted(ULONG count = 1) : refs_(count) {}
  ~Counted() = default;
  ULONG DropReference() { return --refs_; }
  ULONG Count() const { return refs_; }

 private:
  std::atomic<ULONG> refs_;
};

}  // namespace com_detail

// A COM object made on the heap: the last Release deletes it. `Self` is the class that derives
// from it. Make constructs Self with the arguments (null when memory runs out); a Self whose
// constructors are private says `friend ComObject;`.
template <class Self, class... Entries>
class ComObject : public com_detail::Counted<Entries...> {
 public:
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = this->DropReference();
    if (left == 0) delete this;
    return left;
  }

  template <class... Args>
  static ComRef<Self> Make(Args&&... args) {
    return ComRef<Self>::Adopt(new (std::nothrow) Self(std::forward<Args>(args)...));
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  ULONG RefCount() const { return this->Count(); }
};

// A COM object that lives on a stack or inside its owner: the count is kept, so that a test can
// read it after the last reference has gone, but reaching zero deletes nothing. The count starts
// at 1 as if the owner held a reference, or at what the owner gives.
template <class... Entries>
class OwnedComObject : public com_detail::Counted<Entries...> {
 public:
  STDMETHODIMP_(ULONG) Release() override { return this->DropReference(); }
  ULONG RefCount() const { return this->Count(); }

 protected:
  explicit OwnedComObject(ULONG count = 1) : com_detail::Counted<Entries...>(count) {}
  ~OwnedComObject() = default;
};

// A COM object that lives exactly as long as its owner and hands itself out without counting:
// AddRef and Release change nothing (they answer 2 and 1, never a last release), so no answer
// of QueryInterface adds a reference. For stand-ins that code under test may keep or drop freely.
template <class... Entries>
class UncountedComObject : public com_detail::Answering<Entries...> {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

 protected:
  UncountedComObject() = default;
  ~UncountedComObject() = default;
};

}  // namespace tw
