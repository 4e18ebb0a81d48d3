#include "Event.h"

#include <new>

#include "core_library/ValueObjects.h"

Event* Event::Create(YzIStringDictionary* parameters, YzIStringArray* answers) {
  Event* event = new (std::nothrow) Event();
  if (!event) return nullptr;
  if (parameters) {
    parameters->Clone(event->parameters_.Put());  // a failed copy leaves the event without one
  } else {
    event->parameters_ = ComPtr<YzIStringDictionary>::Adopt(YziStringDictionary::Create());
  }
  event->arguments_ = ComPtr<YzIStringArray>::Adopt(answers ? YziStringArray::CreateCopy(answers)
                                                            : YziStringArray::Create());
  event->results_ = ComPtr<YzIStringArray>::Adopt(YziStringArray::Create());
  return event;
}

STDMETHODIMP Event::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == __uuidof(IUnknown) || iid == __uuidof(YzIEvent)) {
    *out = static_cast<YzIEvent*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) Event::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) Event::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP Event::GetParameters(YzIStringDictionary** parameters) {
  if (!parameters) return E_POINTER;
  *parameters = ComPtr<YzIStringDictionary>(parameters_.Get()).Detach();
  return S_OK;
}

STDMETHODIMP Event::GetArguments(YzIStringArray** arguments) {
  if (!arguments) return E_POINTER;
  *arguments = ComPtr<YzIStringArray>(arguments_.Get()).Detach();
  return S_OK;
}

STDMETHODIMP Event::AddResult(LPCWSTR text) {
  if (!text) return E_INVALIDARG;
  if (!results_) return E_FAIL;
  return results_->Add(text);
}

STDMETHODIMP Event::Reserved() { return S_OK; }
