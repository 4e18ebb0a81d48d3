// Firing the widget window's named events with a few text parameters, on the calling thread or
// posted to the UI thread through EventService. Nothing is fired without EventService. UI
// thread only.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "WidgetElementAccess.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"

namespace widget_events {

using Parameters = std::initializer_list<std::pair<const char16_t*, std::u16string>>;

// A new dictionary of the pairs, empty for none: EventService fires nothing without one.
inline ComPtr<YzIStringDictionary> MakeParameters(Parameters parameters = {}) {
  ComPtr<YzIStringDictionary> dictionary = YziStringDictionary::Create();
  if (dictionary)
    for (const auto& [key, value] : parameters) dictionary->SetValue(key, value.c_str());
  return dictionary;
}

// Calls the listeners now; the texts they answered with (null without EventService).
inline ComPtr<YzIStringArray> FireNow(const char16_t* name, Parameters parameters = {}) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return {};
  ComPtr<YzIStringArray> results;
  if (FAILED(events->FireEventNow(name, MakeParameters(parameters).Get(), results.Put()))) results.Reset();
  return results;
}

inline void FirePosted(const char16_t* name, Parameters parameters = {}) {
  if (auto events = ServiceByName<YzIEventService>("EventService"))
    events->FireEvent(name, u"", MakeParameters(parameters).Get(), false, false, nullptr);
}

// Whether one of the listeners answered `text`.
inline bool Answered(YzIStringArray* results, const char16_t* text) {
  UINT index = 0;
  return results && results->IndexOf(text, &index) == S_OK;
}

// The parameters of an event; null when it has none.
inline ComPtr<YzIStringDictionary> ParametersOf(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put()))) parameters.Reset();
  return parameters;
}

}  // namespace widget_events
