// Event: one fired event as its listeners see it: a copy of the sender's parameters, the
// arguments (for a completion listener, the answers of the event it reports on) and the answer
// list. Used by one thread at a time (the firing thread, then the delivering thread, then the
// completion listener's); only the reference count is atomic.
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

  YzIStringArray* Results() const { return results_.Get(); }

 private:
  friend ComObject;
  Event() = default;
  ~Event() override = default;

  ComPtr<YzIStringDictionary> parameters_;
  ComPtr<YzIStringArray> arguments_;
  ComPtr<YzIStringArray> results_;
};
