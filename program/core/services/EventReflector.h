// EventReflector: the built-in plug-in that turns events into other events as the profile's
// "event.ini" maps them ([definition]: event name = eventSpec template with {$name} and {$J:name}
// placeholders). It fires the expanded eventSpec on the thread that heard the event and hands the
// answers back. A reflection that would fire an event already being reflected on this thread
// is refused, so a mapping that leads back to itself cannot recurse without end.
#pragma once

#include <string>
#include <unordered_map>

#include "ServiceParts.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIPlugin.h"
#include "platform/com/object.h"

class EventReflector final : public tw::ComObject<EventReflector, CorePluginPart, YzIEventListener> {
 public:
  // Reads "event.ini" of the profile folder and subscribes to every mapped name with
  // EventService. A missing file or section leaves a reflector that listens to nothing.
  static ComPtr<EventReflector> Create(const std::u16string& profileFolder);

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;

  // The template with its placeholders replaced by the parameters ("J" escapes for JSON text).
  static std::u16string ExpandTemplate(const std::u16string& eventSpec, YzIStringDictionary* parameters);

 private:
  friend ComObject;
  EventReflector() = default;
  ~EventReflector() override = default;
  HRESULT Load(const std::u16string& profileFolder);

  std::unordered_map<std::u16string, std::u16string> definitions_;
};
