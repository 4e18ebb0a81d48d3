/*
 * Holds the sender's parameters either as an owned copy or, during a borrowing fire, as a raw
 * pointer without a reference. CreateBorrowing or ResetForReuse starts the borrowing, and
 * EndBorrowing has to run before the sender's dictionary may go away. In between, the first
 * GetParameters turns the borrowed pointer into a copy.
 */
#include "Event.h"

#include <utility>

#include "core_library/ValueObjects.h"

ComPtr<Event> Event::Create(YzIStringDictionary* parameters, YzIStringArray* answers) {
  ComPtr<Event> event = Make();
  if (!event) return nullptr;
  if (parameters) {
    parameters->Clone(event->parameters_.Put());  // a failed copy leaves the event without one
  } else {
    event->parameters_ = YziStringDictionary::Create();
  }
  if (answers) event->arguments_ = YziStringArray::CreateCopy(answers);
  return event;
}

ComPtr<Event> Event::CreateBorrowing(YzIStringDictionary* parameters) {
  ComPtr<Event> event = Make();
  if (event) event->borrowed_ = parameters;
  return event;
}

bool Event::ResetForReuse(YzIStringDictionary* parameters) {
  // Any other holder would see its event change under it, so a shared event is refused and left
  // untouched.
  if (!HeldOnlyByCaller()) return false;
  parameters_.Reset();
  arguments_.Reset();
  results_.Reset();
  borrowed_ = parameters;
  return true;
}

HRESULT Event::CopyBorrowedParameters() {
  // Clearing the pointer first makes the copy happen once: a later call finds null and keeps the
  // copy that listeners may already have changed.
  YzIStringDictionary* borrowed = std::exchange(borrowed_, nullptr);
  if (!borrowed) return S_OK;
  return borrowed->Clone(parameters_.Put());
}

void Event::EndBorrowing() {
  if (!borrowed_) return;
  if (HeldOnlyByCaller()) {
    borrowed_ = nullptr;
    return;
  }
  CopyBorrowedParameters();  // a failed copy leaves the event without one, as at creation
}

STDMETHODIMP Event::GetParameters(YzIStringDictionary** parameters) {
  if (!parameters) return E_POINTER;
  CopyBorrowedParameters();
  *parameters = ComPtr<YzIStringDictionary>(parameters_.Get()).Detach();
  return S_OK;
}

STDMETHODIMP Event::GetArguments(YzIStringArray** arguments) {
  if (!arguments) return E_POINTER;
  if (!arguments_) arguments_ = YziStringArray::Create();
  *arguments = ComPtr<YzIStringArray>(arguments_.Get()).Detach();
  return S_OK;
}

STDMETHODIMP Event::AddResult(LPCWSTR text) {
  if (!text) return E_INVALIDARG;
  if (!results_) results_ = YziStringArray::Create();
  if (!results_) return E_FAIL;
  return results_->Add(text);
}

STDMETHODIMP Event::Reserved() { return S_OK; }
