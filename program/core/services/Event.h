// Event: one fired event as its listeners see it: a copy of the sender's parameters, the
// arguments (for a completion listener, the answers of the event it reports on) and the answer
// list. Used by one thread at a time (the firing thread, then the delivering thread, then the
// completion listener's); only the reference count is atomic. The arguments and the answer
// list are made when first asked for, since most events are heard without either; an event of
// an immediate fire reads the sender's parameters in place until a listener asks for them.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "platform/com/object.h"

// The answers listeners give through AddResult, and the parameter words of the system's events.
inline constexpr char16_t kEventAnswerCanceled[] = u"canceled";  // refuses a closing or a change
inline constexpr char16_t kEventAnswerWait[] = u"wait";          // defers a closing
inline constexpr char16_t kEventAnswerCancel[] = u"cancel";      // refuses a change at "before"
inline constexpr char16_t kEventKeyEvent[] = u"event";
inline constexpr char16_t kEventKeyTiming[] = u"timing";
inline constexpr char16_t kEventTimingBefore[] = u"before";
inline constexpr char16_t kEventTimingAfter[] = u"after";

class Event final : public tw::ComObject<Event, YzIEvent> {
 public:
  // A new event holding a copy of the parameters (an empty dictionary for none) and a copy of
  // `answers` as its arguments (an empty list for none). Null when memory runs out.
  static ComPtr<Event> Create(YzIStringDictionary* parameters, YzIStringArray* answers);
  STDMETHODIMP GetParameters(YzIStringDictionary** parameters) override;
  STDMETHODIMP GetArguments(YzIStringArray** arguments) override;
  STDMETHODIMP AddResult(LPCWSTR text) override;
  STDMETHODIMP Reserved() override;

  // The answers so far; null when no listener gave one.
  YzIStringArray* Results() const { return results_.Get(); }

  // For a fire whose listeners all run before the sender's call returns: the parameters are
  // copied only when a listener asks for them, or by EndBorrowing if a listener kept the event.
  // Null when memory runs out.
  static ComPtr<Event> CreateBorrowing(YzIStringDictionary* parameters);
  // Reuses an event that nobody else holds for the next such fire: true when it was reset.
  bool ResetForReuse(YzIStringDictionary* parameters);
  // Ends the fire's borrowing of the sender's parameters; a listener that kept the event gets
  // the copy it would have had.
  void EndBorrowing();
  // Whether only the caller holds the event.
  bool HeldOnlyByCaller() const { return RefCount() == 1; }

 private:
  friend ComObject;
  Event() = default;
  ~Event() override = default;
  HRESULT CopyBorrowedParameters();

  YzIStringDictionary* borrowed_ = nullptr;  // the sender's, while its fire runs
  ComPtr<YzIStringDictionary> parameters_;
  ComPtr<YzIStringArray> arguments_;
  ComPtr<YzIStringArray> results_;
};
