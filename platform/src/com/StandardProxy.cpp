// The standard proxy: what a thread holds of an object of another single-threaded apartment. It
// answers IUnknown, IDispatch, IDropTarget and IOleCommandTarget as far as the object answers
// them, and runs each call on the object's thread (CallInApartment). A call's arguments are
// copied into a record the call owns, and its results copied back only when the caller is still
// waiting, so that a caller that gave the call up never has its memory read or written. The
// proxy can itself be used from any thread: its calls always travel to the object's thread.
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/Apartment.h"
#include "platform/com/automation.h"
#include "platform/com/dragdrop.h"
#include "platform/kernel/object.h"
#include "platform/web_host.h"

namespace tw::com_detail {
namespace {

// The private id by which the crossing recognises its own proxies.
constexpr IID kStandardProxyId = GuidFromText("5B1E4A0C-7D3F-4C2B-9E61-0A8F3D2C7B15");

// The facets a standard proxy carries, in a fixed order.
enum Facet { kDispatchFacet, kDropTargetFacet, kCommandTargetFacet, kFacetCount };
// A new facet needs a case here, since FacetOf dereferences the answer for every value below
// kFacetCount.
const IID* FacetId(Facet facet) {
  switch (facet) {
    case kDispatchFacet:
      return &IID_IDispatch;
    case kDropTargetFacet:
      return &kInterfaceId<IDropTarget>;
    case kCommandTargetFacet:
      return &kInterfaceId<IOleCommandTarget>;
    default:
      return nullptr;
  }
}
// Gives the index used for facets_ and asked_, or -1 for an interface the proxy does not carry.
// IID_IUnknown also gives -1, so callers test for it themselves.
int FacetOf(REFIID iid) {
  for (int f = 0; f < kFacetCount; ++f)
    if (iid == *FacetId(Facet(f))) return f;
  return -1;
}

// `method` is the position in the interface's method table, counted from 0 with the three IUnknown
// methods first: GetIDsOfNames is 5 and Invoke is 6.
INTERFACEINFO InfoOf(IUnknown* object, REFIID iid, WORD method) { return INTERFACEINFO{object, iid, method}; }

// A reference that a call record holds on an object of the called apartment: the call releases
// it there; a record that never ran releases it where it goes.
struct HeldReference {
  IUnknown* object = nullptr;
  DWORD apartment = 0;
  // Adds a reference of its own, so the object outlives a caller that gives up. An apartment of 0
  // makes the destructor release on whichever thread it runs.
  HeldReference(IUnknown* o, DWORD a) : object(o), apartment(a) { object->AddRef(); }
  ~HeldReference() {
    if (object) ReleaseInApartment(apartment, object);
  }
  HeldReference(const HeldReference&) = delete;
  HeldReference& operator=(const HeldReference&) = delete;
  // For use on the object's thread at the end of a call. It empties the member, so the destructor
  // has nothing left to release when the last holder of the record goes away elsewhere.
  void ReleaseHere() {
    if (IUnknown* o = std::exchange(object, nullptr)) o->Release();
  }
};

// Copies `source` for another thread: by-reference values by value, interfaces in the form the
// other thread may hold.
HRESULT CopyForOtherThread(VARIANT* target, const VARIANT& source) {
  VariantInit(target);
  // VariantCopyInd follows the reference and stores the value itself, so the copy no longer points
  // into the caller's memory.
  HRESULT hr = (source.vt & VT_BYREF) ? VariantCopyInd(target, &source) : VariantCopy(target, &source);
  if (FAILED(hr)) return hr;
  // Only a single interface is wrapped; a null one crosses as it is.
  if ((target->vt == VT_UNKNOWN || target->vt == VT_DISPATCH) && target->punkVal) {
    IUnknown* wrapped = nullptr;
    hr = WrapForOtherThreads(target->punkVal, target->vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &wrapped);
    VariantClear(target);
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;  // an interface no proxy carries cannot cross
    target->vt = target->vt == VT_DISPATCH ? VT_DISPATCH : VT_UNKNOWN;
    target->punkVal = wrapped;
  }
  return S_OK;
}

// What a copied interface becomes on the thread that takes it.
void UnwrapVariantHere(VARIANT* value) {
  // Run this on the receiving thread. An object that belongs to this thread comes back as itself
  // instead of as a proxy; in other cases the interface is simply queried again. If that fails,
  // the variant keeps the interface it had.
  if ((value->vt != VT_UNKNOWN && value->vt != VT_DISPATCH) || !value->punkVal) return;
  void* here = nullptr;
  if (SUCCEEDED(UnwrapOnThisThread(value->punkVal, value->vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &here))) {
    value->punkVal->Release();
    value->punkVal = static_cast<IUnknown*>(here);
  }
}

// Frees the three strings, where null is allowed, and zeroes the structure so that a second call
// does nothing.
void ClearException(EXCEPINFO* e) {
  SysFreeString(e->bstrSource);
  SysFreeString(e->bstrDescription);
  SysFreeString(e->bstrHelpFile);
  *e = EXCEPINFO{};
}

// The size of a by-reference scalar's value, 0 for the types written back otherwise.
size_t ScalarSize(VARTYPE type) {
  switch (type) {
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_VARIANT:
    case VT_DECIMAL:
    case VT_INT_PTR:
    case VT_UINT_PTR:
      // Strings, interfaces and variants own something and have their own branches in WriteBack.
      // For VT_DECIMAL and the pointer-sized integers, 0 means that Invoke passes the value
      // without a reference and nothing is written back.
      return 0;
    default:
      return ElementSize(type);
  }
}

// Writes what the callee left in `value` through the caller's by-reference argument.
void WriteBack(const VARIANT& argument, VARIANT& value) {
  const VARTYPE type = argument.vt & ~VT_BYREF;
  // Must run on the caller's thread once the call has finished, because it writes to the caller's
  // memory and unwraps for the current thread.
  if (!argument.byref) return;
  if (type == VT_VARIANT) {
    VariantClear(argument.pvarVal);
    *argument.pvarVal = value;
    // The bits were moved to the caller, so the source is reset rather than cleared; clearing
    // would free what the caller now owns.
    VariantInit(&value);
    UnwrapVariantHere(argument.pvarVal);
    return;
  }
  if (value.vt != type) return;  // the callee changed the type: nothing sound to write
  // The caller's old string is freed and the record's takes its place. Emptying `value` keeps the
  // record's destructor from freeing it again.
  if (type == VT_BSTR) {
    SysFreeString(*argument.pbstrVal);
    *argument.pbstrVal = std::exchange(value.bstrVal, nullptr);
    value.vt = VT_EMPTY;
  } else if (type == VT_DISPATCH || type == VT_UNKNOWN) {
    UnwrapVariantHere(&value);
    if (*argument.ppunkVal) (*argument.ppunkVal)->Release();
    *argument.ppunkVal = std::exchange(value.punkVal, nullptr);
    value.vt = VT_EMPTY;
  } else if (const size_t size = ScalarSize(type)) {
    // Copies only as many bytes as the caller's variable has: a VT_BYREF | VT_I2 argument gets 2,
    // since more would overwrite what lies beside it.
    std::memcpy(argument.byref, &value.lVal, size);
  }
}

// Everything one Invoke needs, shared by the waiting caller and the queued call. Whichever lets go
// last destroys it, so a callee that is still running after a cancelled wait keeps valid
// arguments. `arguments`, `byReference` and `values` run in parallel, one entry per argument.
struct InvokeRecord {
  std::unique_ptr<HeldReference> target;
  DISPID id = 0;
  IID iid{};
  LCID locale = 0;
  WORD flags = 0;
  std::vector<VARIANT> arguments;
  // For each by-reference argument its type, and the copy of its value the callee's reference
  // points into (VT_EMPTY and unused for the others).
  std::vector<VARTYPE> byReference;
  std::vector<VARIANT> values;
  std::vector<DISPID> named;
  VARIANT result;
  EXCEPINFO exception{};
  UINT argumentError = 0;
  DWORD caller = 0;
  InvokeRecord() { VariantInit(&result); }
  // Clears whatever was not handed over. Code that moves a value out must therefore leave an empty
  // one behind.
  ~InvokeRecord() {
    for (VARIANT& v : arguments) VariantClear(&v);
    for (VARIANT& v : values) VariantClear(&v);
    VariantClear(&result);
    ClearException(&exception);
  }
  InvokeRecord(const InvokeRecord&) = delete;
  InvokeRecord& operator=(const InvokeRecord&) = delete;
};

// Runs on the object's thread: turns the copies into arguments, makes the call, and then prepares
// what goes back for the caller's thread.
HRESULT RunInvoke(InvokeRecord& r) {
  for (size_t i = 0; i < r.arguments.size(); ++i) {
    if (!r.byReference[i]) {
      UnwrapVariantHere(&r.arguments[i]);
      continue;
    }
    UnwrapVariantHere(&r.values[i]);
    // Points the argument at the record's copy. For a VT_BYREF | VT_I4 argument the callee gets
    // the address of values[i].lVal, while a by-reference variant gets the whole VARIANT. The
    // other members share lVal's address, so one expression serves them all. The vectors must not
    // be resized while these pointers are in use.
    r.arguments[i].vt = r.byReference[i];
    r.arguments[i].byref = r.byReference[i] == (VT_BYREF | VT_VARIANT) ? static_cast<void*>(&r.values[i])
                                                                         : static_cast<void*>(&r.values[i].lVal);
  }
  DISPPARAMS params{r.arguments.empty() ? nullptr : r.arguments.data(), r.named.empty() ? nullptr : r.named.data(),
                    UINT(r.arguments.size()), UINT(r.named.size())};
  auto* dispatch = static_cast<IDispatch*>(r.target->object);
  HRESULT hr = dispatch->Invoke(r.id, r.iid, r.locale, r.flags, &params, &r.result, &r.exception, &r.argumentError);
  // The callback belongs to the object, so it runs here and not later on the caller's thread. It
  // is then nulled, so the caller does not call it a second time.
  if (r.exception.pfnDeferredFillIn) {
    r.exception.pfnDeferredFillIn(&r.exception);
    r.exception.pfnDeferredFillIn = nullptr;
  }
  // What goes back to the caller's thread: the result and the by-reference values.
  auto prepare = [](VARIANT& v) {
    // Wrapping has to take place on this thread, because WrapForOtherThreads records the current
    // apartment as the object's home.
    VARIANT copy;
    if (SUCCEEDED(CopyForOtherThread(&copy, v))) {
      VariantClear(&v);
      v = copy;
    }
  };
  prepare(r.result);
  for (size_t i = 0; i < r.arguments.size(); ++i) {
    if (!r.byReference[i]) continue;
    r.arguments[i].vt = VT_EMPTY;  // it pointed into the values
    prepare(r.values[i]);
  }
  // Drops the reference while still on the object's thread; the record itself may be destroyed on
  // the caller's.
  r.target->ReleaseHere();
  return hr;
}

// Each facet is queried from the object once and kept. The interface methods use only facets
// already found, so callers must obtain an interface through QueryInterface before calling it. The
// proxy starts with one reference, which belongs to its creator.
class StandardProxy final : public IDispatch, public IDropTarget, public IOleCommandTarget {
 public:
  // Takes over one reference of `identity` (the object's IUnknown), made on its thread.
  StandardProxy(DWORD apartment, IUnknown* identity) : apartment_(apartment), identity_(identity) {}

  DWORD Apartment() const { return apartment_; }

  // On the object's thread, before the proxy is handed out: the facet `iid` from `real`.
  void SetFacet(int facet, IUnknown* real) {
    std::lock_guard<std::mutex> guard(lock_);
    facets_[facet] = real;
    // Marking the facet as asked lets the first QueryInterface answer without a call to the other
    // thread.
    asked_[facet] = true;
  }

  // The object's interface `iid`, answered on its own thread (the caller is there).
  HRESULT RealInterface(REFIID iid, void** out) { return identity_->QueryInterface(iid, out); }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is given as the same IDispatch base pointer each time, because COM compares
    // IUnknown pointers to decide identity. This holds even when the object has no IDispatch.
    if (iid == IID_IUnknown || iid == kStandardProxyId) {
      *out = static_cast<IDispatch*>(this);
    } else {
      const int facet = FacetOf(iid);
      // The first query for a facet may wait for the object's thread; later ones use the stored
      // answer.
      if (facet < 0 || !ResolveFacet(facet)) return E_NOINTERFACE;
      if (facet == kDispatchFacet) *out = static_cast<IDispatch*>(this);
      if (facet == kDropTargetFacet) *out = static_cast<IDropTarget*>(this);
      if (facet == kCommandTargetFacet) *out = static_cast<IOleCommandTarget*>(this);
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;  // type information does not cross apartments
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override;

  // IDropTarget
  STDMETHODIMP DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override {
    return CallDrop(0, data, keyState, point, effect);
  }
  STDMETHODIMP DragOver(DWORD keyState, POINTL point, DWORD* effect) override {
    return CallDrop(1, nullptr, keyState, point, effect);
  }
  STDMETHODIMP DragLeave() override { return CallDrop(2, nullptr, 0, POINTL{}, nullptr); }
  STDMETHODIMP Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override {
    return CallDrop(3, data, keyState, point, effect);
  }

  // IOleCommandTarget
  STDMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override;
  STDMETHODIMP Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) override;

 private:
  // Private, so that only Release can destroy the proxy. The last Release may come on any thread,
  // hence the references are sent back to the object's apartment.
  ~StandardProxy() {
    for (IUnknown* facet : facets_)
      if (facet) ReleaseInApartment(apartment_, facet);
    ReleaseInApartment(apartment_, identity_);
  }

  // True when the object answers the facet; asked once, on the object's thread.
  bool ResolveFacet(int facet) {
    {
      // The lock covers only the look at the stored answer. Held during the call, it would block
      // the proxy's other users until the object replied.
      std::lock_guard<std::mutex> guard(lock_);
      if (asked_[facet]) return facets_[facet] != nullptr;
    }
    // Shared with the queued call, so a late answer still has somewhere to go when the caller has
    // stopped waiting.
    struct Answer {
      std::unique_ptr<HeldReference> identity;
      IUnknown* found = nullptr;
      DWORD apartment = 0;
      ~Answer() {
        if (found) ReleaseInApartment(apartment, found);  // answered after its caller gave up
      }
    };
    auto answer = std::make_shared<Answer>();
    answer->apartment = apartment_;
    answer->identity = std::make_unique<HeldReference>(identity_, apartment_);
    const IID iid = *FacetId(Facet(facet));
    const HRESULT hr = CallInApartment(
        apartment_,
        [answer, iid] {
          void* found = nullptr;
          HRESULT r = answer->identity->object->QueryInterface(iid, &found);
          answer->found = SUCCEEDED(r) ? static_cast<IUnknown*>(found) : nullptr;
          answer->identity->ReleaseHere();
          return r;
        },
        InfoOf(identity_, IID_IUnknown, 0));
    // Takes the reference out of the answer, which would otherwise release it in its destructor.
    IUnknown* found = SUCCEEDED(hr) ? std::exchange(answer->found, nullptr) : nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    // Two threads can both find the facet unasked and both call. The first to get here stores its
    // pointer and the second returns its extra reference, so a stored facet is never replaced.
    if (asked_[facet]) {  // another thread asked meanwhile
      if (found) ReleaseInApartment(apartment_, found);
    } else if (hr != RPC_E_CALL_CANCELED && hr != RPC_E_DISCONNECTED) {
      // A refusal is stored too, as null. A cancelled or disconnected call says nothing about the
      // object, so the facet stays unasked and a later query tries again.
      facets_[facet] = found;
      asked_[facet] = true;
    }
    return facets_[facet] != nullptr;
  }

  // Returns a borrowed pointer, valid as long as the proxy lives, or null when the facet was
  // refused or has not been asked for yet.
  IUnknown* FacetPointer(int facet) {
    std::lock_guard<std::mutex> guard(lock_);
    return facets_[facet];
  }

  HRESULT CallDrop(int operation, IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);

  const DWORD apartment_;
  std::atomic<ULONG> refs_{1};
  // Guards facets_ and asked_. The apartment and the identity are set in the constructor and need
  // no lock.
  std::mutex lock_;
  IUnknown* identity_;
  // Each entry holds the pointer the object gave for that very interface, stored as IUnknown. It
  // may only be cast back to the interface of its own index.
  IUnknown* facets_[kFacetCount] = {};
  // Tells a null that means refused from a null that means not yet asked.
  bool asked_[kFacetCount] = {};
};

// Returns a borrowed pointer, or null for anything that is not a standard proxy. Only
// StandardProxy may answer the private id, because the result is cast without a further check.
StandardProxy* AsProxy(IUnknown* object) {
  void* proxy = nullptr;
  if (!object || FAILED(object->QueryInterface(kStandardProxyId, &proxy)) || !proxy) return nullptr;
  object->Release();  // the proxy's own IUnknown; the caller holds the object
  // QueryInterface gave out the IDispatch base, so the cast has to pass through that type; going
  // straight from void* could miss the start of the proxy.
  return static_cast<StandardProxy*>(static_cast<IDispatch*>(proxy));
}

STDMETHODIMP StandardProxy::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  IUnknown* facet = FacetPointer(kDispatchFacet);
  if (!facet) return E_UNEXPECTED;
  struct Lookup {
    std::unique_ptr<HeldReference> target;
    std::vector<std::u16string> names;
    std::vector<DISPID> ids;
  };
  auto lookup = std::make_shared<Lookup>();
  lookup->target = std::make_unique<HeldReference>(facet, apartment_);
  // Copies the names, since the caller's strings may be gone by the time the call runs. A null
  // name becomes an empty one.
  for (UINT i = 0; i < count; ++i) lookup->names.emplace_back(names[i] ? names[i] : u"");
  lookup->ids.assign(count, DISPID_UNKNOWN);
  // `iid` refers to the caller's memory, so the call captures a copy.
  const IID copied = iid;
  const HRESULT hr = CallInApartment(
      apartment_,
      [lookup, copied, locale] {
        // These pointers lead into lookup->names, which the captured record keeps alive during the
        // call.
        std::vector<LPOLESTR> texts;
        for (auto& n : lookup->names) texts.push_back(n.data());
        HRESULT r = static_cast<IDispatch*>(lookup->target->object)
                        ->GetIDsOfNames(copied, texts.data(), UINT(texts.size()), locale, lookup->ids.data());
        lookup->target->ReleaseHere();
        return r;
      },
      InfoOf(facet, IID_IDispatch, 5));
  // Other failures still copy the ids, so the caller can see which names are DISPID_UNKNOWN. After
  // a cancelled wait the callee may still be writing them, so they are not read.
  if (hr != RPC_E_CALL_CANCELED) std::copy(lookup->ids.begin(), lookup->ids.end(), ids);
  return hr;
}

// Copies the arguments into a record, lets RunInvoke use it on the object's thread, and then moves
// the results out. The caller's pointers are used only here, before and after the wait.
STDMETHODIMP StandardProxy::Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  IUnknown* facet = FacetPointer(kDispatchFacet);
  if (!facet) return E_UNEXPECTED;
  auto record = std::make_shared<InvokeRecord>();
  record->target = std::make_unique<HeldReference>(facet, apartment_);
  record->id = id;
  record->iid = iid;
  record->locale = locale;
  record->flags = flags;
  record->caller = GetCurrentThreadId();
  if (params) {
    if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
    record->arguments.resize(params->cArgs);
    record->values.resize(params->cArgs);
    record->byReference.assign(params->cArgs, 0);
    // All slots become valid variants before the first copy, because a failed copy returns early
    // and the record's destructor clears every one.
    for (UINT i = 0; i < params->cArgs; ++i) {
      VariantInit(&record->arguments[i]);
      VariantInit(&record->values[i]);
    }
    for (UINT i = 0; i < params->cArgs; ++i) {
      const VARIANT& given = params->rgvarg[i];
      // Chooses the arguments whose value travels back. VT_BYREF | VT_I4 has size 4 and qualifies;
      // VT_BYREF | VT_DECIMAL has size 0 and is passed as a plain value, as is a reference to an
      // array.
      const bool byReference = (given.vt & VT_BYREF) && !(given.vt & VT_ARRAY) &&
                               (given.vt == (VT_BYREF | VT_VARIANT) || given.vt == (VT_BYREF | VT_BSTR) ||
                                given.vt == (VT_BYREF | VT_DISPATCH) || given.vt == (VT_BYREF | VT_UNKNOWN) ||
                                ScalarSize(given.vt & ~VT_BYREF));
      if (byReference) record->byReference[i] = given.vt;
      if (FAILED(CopyForOtherThread(byReference ? &record->values[i] : &record->arguments[i], given))) {
        // Reports the position within rgvarg, as Invoke does for a type mismatch.
        if (argumentError) *argumentError = i;
        return DISP_E_TYPEMISMATCH;
      }
    }
    if (params->cNamedArgs && params->rgdispidNamedArgs)
      record->named.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
  }
  const HRESULT hr = CallInApartment(
      apartment_, [record] { return RunInvoke(*record); }, InfoOf(facet, IID_IDispatch, 6));
  // Nothing is taken from the record for these codes. After a cancelled wait in particular, the
  // callee may still be using it.
  if (hr == RPC_E_CALL_CANCELED || hr == RPC_E_DISCONNECTED || hr == RPC_E_CALL_REJECTED) return hr;
  if (result) {
    // The caller's variant is cleared first, so it must be initialised. The result then moves over
    // and the record keeps an empty one.
    VariantClear(result);
    *result = record->result;
    VariantInit(&record->result);
    UnwrapVariantHere(result);
  }
  // A failure reported by the object itself also gets this far, so DISP_E_EXCEPTION arrives with
  // its details. The strings now belong to the caller, and the record is reset so as not to free
  // them.
  if (exception) {
    *exception = record->exception;
    record->exception = EXCEPINFO{};
  }
  if (argumentError) *argumentError = record->argumentError;
  for (UINT i = 0; params && i < params->cArgs; ++i)
    if (record->byReference[i]) WriteBack(params->rgvarg[i], record->values[i]);
  return hr;
}

// Carries all four IDropTarget calls: 0 is DragEnter, 1 DragOver, 2 DragLeave and 3 Drop. The
// number also gives the method position reported for the call, so Drop is 3 + 3 = 6.
HRESULT StandardProxy::CallDrop(int operation, IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
  IUnknown* facet = FacetPointer(kDropTargetFacet);
  if (!facet) return E_UNEXPECTED;
  struct DropCall {
    std::unique_ptr<HeldReference> target;
    std::unique_ptr<HeldReference> data;  // the drag's data object, usable from every thread
    DWORD effect = 0;
  };
  auto call = std::make_shared<DropCall>();
  call->target = std::make_unique<HeldReference>(facet, apartment_);
  // Apartment 0 means this reference is released wherever the record ends.
  if (data) call->data = std::make_unique<HeldReference>(data, 0);
  // The effect pointer itself stays behind. The callee gets the address of the record's copy, or
  // null if the caller gave null.
  const bool hasEffect = effect != nullptr;
  if (effect) call->effect = *effect;
  const HRESULT hr = CallInApartment(
      apartment_,
      [call, operation, keyState, point, hasEffect] {
        auto* target = static_cast<IDropTarget*>(call->target->object);
        auto* object = call->data ? static_cast<IDataObject*>(call->data->object) : nullptr;
        DWORD* effect = hasEffect ? &call->effect : nullptr;
        HRESULT r = operation == 0   ? target->DragEnter(object, keyState, point, effect)
                    : operation == 1 ? target->DragOver(keyState, point, effect)
                    : operation == 2 ? target->DragLeave()
                                     : target->Drop(object, keyState, point, effect);
        call->target->ReleaseHere();
        return r;
      },
      InfoOf(facet, kInterfaceId<IDropTarget>, WORD(3 + operation)));
  // The effect goes back even if the target failed, but not after a cancelled or disconnected
  // call, when the caller's value stays unchanged.
  if (effect && hr != RPC_E_CALL_CANCELED && hr != RPC_E_DISCONNECTED) *effect = call->effect;
  return hr;
}

// The command list and the text buffer go out as copies and come back whole, since the callee
// fills both in place.
STDMETHODIMP StandardProxy::QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) {
  IUnknown* facet = FacetPointer(kCommandTargetFacet);
  if (!facet) return E_UNEXPECTED;
  if (count && !commands) return E_POINTER;
  struct StatusCall {
    std::unique_ptr<HeldReference> target;
    bool hasGroup = false;
    GUID group{};
    std::vector<OLECMD> commands;
    std::vector<BYTE> text;  // an OLECMDTEXT with room for the caller's cwBuf characters
  };
  auto call = std::make_shared<StatusCall>();
  call->target = std::make_unique<HeldReference>(facet, apartment_);
  if (group) {
    call->hasGroup = true;
    call->group = *group;
  }
  call->commands.assign(commands, commands + count);
  // The text follows the structure's header in the same block, so the copy is sized from the
  // caller's cwBuf: 10 characters add 10 * sizeof(WCHAR) bytes. With no text wanted the size is 0
  // and the callee gets null.
  const size_t textBytes = text ? sizeof(OLECMDTEXT) + sizeof(WCHAR) * (text->cwBuf ? text->cwBuf : 1) : 0;
  if (text) {
    call->text.assign(textBytes, 0);
    // Brings over the fields ahead of the text, including cwBuf, by which the callee knows how
    // much it may write.
    std::memcpy(call->text.data(), text, sizeof(OLECMDTEXT) - sizeof(WCHAR));
  }
  const HRESULT hr = CallInApartment(
      apartment_,
      [call] {
        auto* target = static_cast<IOleCommandTarget*>(call->target->object);
        auto* copyText = call->text.empty() ? nullptr : reinterpret_cast<OLECMDTEXT*>(call->text.data());
        HRESULT r = target->QueryStatus(call->hasGroup ? &call->group : nullptr, ULONG(call->commands.size()),
                                        call->commands.empty() ? nullptr : call->commands.data(), copyText);
        call->target->ReleaseHere();
        return r;
      },
      InfoOf(facet, kInterfaceId<IOleCommandTarget>, 3));
  if (hr == RPC_E_CALL_CANCELED || hr == RPC_E_DISCONNECTED || hr == RPC_E_CALL_REJECTED) return hr;
  std::copy(call->commands.begin(), call->commands.end(), commands);
  if (text) {
    // The room is read from the caller's structure, not from the answer, so a cwBuf changed by the
    // callee cannot enlarge the copy.
    const ULONG room = text->cwBuf;
    auto* answered = reinterpret_cast<OLECMDTEXT*>(call->text.data());
    text->cmdtextf = answered->cmdtextf;
    text->cwActual = answered->cwActual;
    if (room) std::memcpy(text->rgwz, answered->rgwz, sizeof(WCHAR) * room);
  }
  return hr;
}

// The input crosses by value, so a by-reference `in` gets nothing written back. The callee starts
// with an empty `out` of the record's, not with the caller's content.
STDMETHODIMP StandardProxy::Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) {
  IUnknown* facet = FacetPointer(kCommandTargetFacet);
  if (!facet) return E_UNEXPECTED;
  struct ExecCall {
    std::unique_ptr<HeldReference> target;
    bool hasGroup = false;
    GUID group{};
    bool hasIn = false;
    VARIANT in;
    VARIANT out;
    // Both variants must be valid from the start, since a failed copy of `in` destroys the record
    // before any call is made.
    ExecCall() {
      VariantInit(&in);
      VariantInit(&out);
    }
    ~ExecCall() {
      VariantClear(&in);
      VariantClear(&out);
    }
  };
  auto call = std::make_shared<ExecCall>();
  call->target = std::make_unique<HeldReference>(facet, apartment_);
  if (group) {
    call->hasGroup = true;
    call->group = *group;
  }
  if (in) {
    call->hasIn = true;
    if (FAILED(CopyForOtherThread(&call->in, *in))) return DISP_E_TYPEMISMATCH;
  }
  const bool hasOut = out != nullptr;
  const HRESULT hr = CallInApartment(
      apartment_,
      [call, command, options, hasOut] {
        UnwrapVariantHere(&call->in);
        auto* target = static_cast<IOleCommandTarget*>(call->target->object);
        HRESULT r = target->Exec(call->hasGroup ? &call->group : nullptr, command, options,
                                 call->hasIn ? &call->in : nullptr, hasOut ? &call->out : nullptr);
        VARIANT copy;
        // Done on the object's thread, as in RunInvoke, so that an interface in the output is
        // wrapped with the right home.
        if (hasOut && SUCCEEDED(CopyForOtherThread(&copy, call->out))) {
          VariantClear(&call->out);
          call->out = copy;
        }
        call->target->ReleaseHere();
        return r;
      },
      InfoOf(facet, kInterfaceId<IOleCommandTarget>, 4));
  if (hr == RPC_E_CALL_CANCELED || hr == RPC_E_DISCONNECTED || hr == RPC_E_CALL_REJECTED) return hr;
  if (out) {
    // Moves the output as Invoke does: clear the caller's variant, take the bits, empty the
    // record, and then unwrap for this thread.
    VariantClear(out);
    *out = call->out;
    VariantInit(&call->out);
    UnwrapVariantHere(out);
  }
  return hr;
}

}  // namespace

// Call this on the thread where `object` may be used, because the current apartment becomes the
// proxy's home. On success `out` carries one reference for the caller.
HRESULT WrapForOtherThreads(IUnknown* object, REFIID riid, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!object) return E_INVALIDARG;
  void* answer = nullptr;
  const DWORD apartment = CurrentApartment();
  void* agile = nullptr;
  // No proxy is made when the thread has no apartment, when the object is already a standard
  // proxy, which avoids a proxy of a proxy, or when it declares itself agile.
  const bool direct = !apartment || AsProxy(object) ||
                      (SUCCEEDED(object->QueryInterface(kInterfaceId<IAgileObject>, &agile)) && agile);
  if (agile) static_cast<IUnknown*>(agile)->Release();
  if (direct) {
    HRESULT hr = object->QueryInterface(riid, &answer);
    *out = SUCCEEDED(hr) ? static_cast<IUnknown*>(answer) : nullptr;
    return hr;
  }
  const int facet = FacetOf(riid);
  if (facet < 0 && riid != IID_IUnknown) return E_NOINTERFACE;
  if (!EnsureChannel()) return E_OUTOFMEMORY;
  void* identity = nullptr;
  HRESULT hr = object->QueryInterface(IID_IUnknown, &identity);
  if (FAILED(hr)) return hr;
  // On success the proxy owns the identity reference; on failure it still has to be released here.
  auto* proxy = new (std::nothrow) StandardProxy(apartment, static_cast<IUnknown*>(identity));
  if (!proxy) {
    static_cast<IUnknown*>(identity)->Release();
    return E_OUTOFMEMORY;
  }
  if (facet >= 0) {
    // Asked here, where the object can be called directly, so an unsupported interface fails at
    // once. Releasing the proxy then gives back the identity as well.
    hr = object->QueryInterface(riid, &answer);
    if (FAILED(hr)) {
      proxy->Release();
      return hr;
    }
    proxy->SetFacet(facet, static_cast<IUnknown*>(answer));
  }
  void* asked = nullptr;
  proxy->QueryInterface(riid, &asked);
  // The query raised the count from 1 to 2. Dropping the creator's reference leaves the one that
  // goes out with `out`.
  proxy->Release();
  *out = static_cast<IUnknown*>(asked);
  return S_OK;
}

// Does not consume `wrapped`; the caller still has to release it after a success.
HRESULT UnwrapOnThisThread(IUnknown* wrapped, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!wrapped) return E_INVALIDARG;
  StandardProxy* proxy = AsProxy(wrapped);
  // An apartment is identified by its thread's id. At home the real object answers; on other
  // threads the proxy does.
  if (proxy && proxy->Apartment() == GetCurrentThreadId()) return proxy->RealInterface(riid, out);
  return wrapped->QueryInterface(riid, out);
}

// Uses up exactly one reference, so the caller must not touch the pointer through it afterwards.
void ReleaseInApartment(DWORD apartment, IUnknown* object) {
  if (!object) return;
  // Releases here if there is no apartment, if this is its thread, or if the post is not accepted,
  // in which case the reference would otherwise leak.
  if (!apartment || apartment == GetCurrentThreadId() || !PostToApartment(apartment, [object] { object->Release(); }))
    object->Release();
}

}  // namespace tw::com_detail
