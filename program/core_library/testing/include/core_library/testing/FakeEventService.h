// EventService as the area tests need it: the listener table by event id, every firing recorded
// with its parameters, and delivery at once on the caller's thread. A posted event (FireEvent)
// is delivered at once too, unless the test holds posted events to see that the code does not
// wait for them. Lives in the test's fixture (it counts nothing). Test thread only.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/testing/FakeServices.h"
#include "platform/com/object.h"

namespace core_library::testing {

class FakeEventService final : public tw::UncountedComObject<YzIEventService, FakeServicePart> {
 public:
  using Texts = std::map<std::u16string, std::u16string>;
  enum PostedEvents { DeliverPosted, HoldPosted };

  struct Fired {
    std::u16string id;
    Texts parameters;
    bool posted = false;
    std::u16string sender;
    // The parameter's text; empty when the event has none of the key.
    std::u16string Get(const std::u16string& key) const {
      auto it = parameters.find(key);
      return it == parameters.end() ? std::u16string() : it->second;
    }
  };

  explicit FakeEventService(PostedEvents posted = DeliverPosted) : holdPosted(posted == HoldPosted) {}

  STDMETHODIMP AddEventListener(LPCWSTR id, YzIEventListener* listener, bool) override {
    if (!id || !listener) return E_INVALIDARG;
    listeners[id].push_back(ComPtr<YzIEventListener>(listener));
    return S_OK;
  }
  STDMETHODIMP RemoveEventListener(LPCWSTR id, YzIEventListener* listener) override {
    if (!id) return E_INVALIDARG;
    auto& list = listeners[id];
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->Get() == listener) {
        list.erase(it);
        return S_OK;
      }
    return S_FALSE;
  }
  STDMETHODIMP AddEventListenerEx(LPCWSTR, LPCWSTR, YzIEventListener*, bool) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveEventListenersOf(LPCWSTR) override { return E_NOTIMPL; }
  // Records the event, calls its listeners at once and hands back what they added.
  STDMETHODIMP FireEventNow(LPCWSTR id, YzIStringDictionary* parameters, YzIStringArray** results) override {
    if (!id) return E_INVALIDARG;
    fired.push_back({id, TextsOf(parameters), false, u""});
    ComPtr<YziStringArray> collected = YziStringArray::Create();
    Deliver(id, parameters, collected.Get());
    if (results) *results = static_cast<YzIStringArray*>(collected.Detach());
    return S_OK;
  }
  // Records the event as posted; its listeners run at once unless posted events are held.
  STDMETHODIMP FireEvent(LPCWSTR id, LPCWSTR sender, YzIStringDictionary* parameters, bool, bool,
                         YzIEventListener*) override {
    if (!id) return E_INVALIDARG;
    fired.push_back({id, TextsOf(parameters), true, sender ? sender : u""});
    if (!holdPosted) Deliver(id, parameters, nullptr);
    return S_OK;
  }

  // Fires as another part of the core would: recorded, and the last listener's answer, S_FALSE
  // when nobody listens.
  HRESULT Fire(const std::u16string& id, const Texts& parameters) {
    auto dictionary = YziStringDictionary::Create();
    for (const auto& [key, value] : parameters) dictionary->SetValue(key.c_str(), value.c_str());
    fired.push_back({id, parameters, false, u""});
    return Deliver(id.c_str(), dictionary.Get(), nullptr);
  }
  std::vector<Fired> Named(const std::u16string& id) const {
    std::vector<Fired> found;
    for (const Fired& event : fired)
      if (event.id == id) found.push_back(event);
    return found;
  }
  // The firings of the id by their "event" parameter, in order.
  std::vector<std::u16string> SubEvents(const std::u16string& id) const {
    std::vector<std::u16string> names;
    for (const Fired& event : fired)
      if (event.id == id) names.push_back(event.Get(u"event"));
    return names;
  }
  std::size_t ListenerCount() const {
    std::size_t count = 0;
    for (const auto& [id, list] : listeners) count += list.size();
    return count;
  }

  std::map<std::u16string, std::vector<ComPtr<YzIEventListener>>> listeners;
  std::vector<Fired> fired;
  bool holdPosted = false;

 private:
  class Event final : public tw::ComObject<Event, YzIEvent> {
   public:
    Event(YzIStringDictionary* parameters, YziStringArray* results) : parameters_(parameters), results_(results) {}
    STDMETHODIMP GetParameters(YzIStringDictionary** parameters) override {
      if (!parameters) return E_POINTER;
      *parameters = ComPtr<YzIStringDictionary>(parameters_).Detach();
      return *parameters ? S_OK : E_FAIL;
    }
    STDMETHODIMP GetArguments(YzIStringArray**) override { return E_NOTIMPL; }
    STDMETHODIMP AddResult(LPCWSTR text) override {
      if (results_ && text) results_->Add(text);
      return S_OK;
    }
    STDMETHODIMP Reserved() override { return S_OK; }

   private:
    friend ComObject;
    ~Event() override = default;
    ComPtr<YzIStringDictionary> parameters_;
    ComPtr<YziStringArray> results_;
  };

  static Texts TextsOf(YzIStringDictionary* parameters) {
    Texts texts;
    ForEachStringDictionaryEntry(parameters, [&](const CStringW& key, const CStringW& value) {
      texts[CStringToStdString(key)] = CStringToStdString(value);
    });
    return texts;
  }
  HRESULT Deliver(LPCWSTR id, YzIStringDictionary* parameters, YziStringArray* results) {
    auto event = Event::Make(parameters, results);
    HRESULT last = S_FALSE;
    auto copy = listeners[id];  // a listener may unsubscribe while it runs
    for (const auto& listener : copy) last = listener->OnEvent(id, event.Get());
    return last;
  }
};

}  // namespace core_library::testing
