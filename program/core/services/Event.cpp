#include "Event.h"

#include "core_library/ValueObjects.h"

ComPtr<Event> Event::Create(YzIStringDictionary* parameters, YzIStringArray* answers) {
  ComPtr<Event> event = Make();
  if (!event) return nullptr;
  if (parameters) {
    parameters->Clone(event->parameters_.Put());  // a failed copy leaves the event without one
  } else {
    event->parameters_ = YziStringDictionary::Create();
  }
  event->arguments_ = answers ? YziStringArray::CreateCopy(answers) : YziStringArray::Create();
  event->results_ = YziStringArray::Create();
  return event;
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
