#include "core_library/CallableAdapters.h"

#include <new>

namespace {

template <class Interface, class Object>
HRESULT QueryOne(Object* object, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface)) {
    *out = static_cast<Interface*>(object);
    object->AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

}  // namespace

STDMETHODIMP EventListenerObject::QueryInterface(REFIID iid, void** out) {
  return QueryOne<YzIEventListener>(this, iid, out);
}
STDMETHODIMP_(ULONG) EventListenerObject::AddRef() { return ++refs_; }
STDMETHODIMP_(ULONG) EventListenerObject::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}
STDMETHODIMP EventListenerObject::OnEvent(LPCWSTR eventId, YzIEvent* event) { return function_(eventId, event); }

STDMETHODIMP ActionObject::QueryInterface(REFIID iid, void** out) { return QueryOne<YzIAction>(this, iid, out); }
STDMETHODIMP_(ULONG) ActionObject::AddRef() { return ++refs_; }
STDMETHODIMP_(ULONG) ActionObject::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}
STDMETHODIMP ActionObject::Execute(YzIStringDictionary* parameters) {
  function_(parameters);
  return S_OK;
}

YzIEventListener* MakeEventListener(EventListenerFunction function) {
  return new (std::nothrow) EventListenerObject(std::move(function));
}
YzIAction* MakeAction(ActionFunction function) { return new (std::nothrow) ActionObject(std::move(function)); }
