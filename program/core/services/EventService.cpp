#include "EventService.h"

#include <condition_variable>
#include <memory>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "Event.h"
#include "core_library/FunctionTask.h"
#include "core_library/Contract.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel/thread.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kDeliveryTaskName[] = u"YzEventService";

// Apostrophes of the JSON argument stand for quotes; an escaped apostrophe stays one.
std::u16string ConvertQuotes(std::u16string json) {
  std::u16string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] == u'\\' && i + 1 < json.size() && json[i + 1] == u'\'') {
      out += u"\\'";
      ++i;
    } else if (json[i] == u'\'') {
      out += u'"';
    } else {
      out += json[i];
    }
  }
  return out;
}

void ShowJsonError(int line, const std::string& message) {
  const std::u16string text =
      tw::WideFormat(u"ID: %s\r\nLine: %d\r\nMessage: %s", u"", line, tw::Utf8ToUtf16(message).c_str());
  MessageBoxW(nullptr, text.c_str(), u"JSON parse error!", MB_OK);
}

}  // namespace

std::u16string EventNameOfSpec(std::u16string_view eventSpec) {
  const std::size_t open = eventSpec.find(u'(');
  if (open == std::u16string_view::npos) return std::u16string(eventSpec);
  if (eventSpec.find(u'{', open) == std::u16string_view::npos) return std::u16string(eventSpec);
  return std::u16string(eventSpec.substr(0, open));
}

std::u16string ParseEventSpec(std::u16string_view eventSpec, YzIStringDictionary* parameters) {
  const std::size_t open = eventSpec.find(u'(');
  if (open == std::u16string_view::npos) return std::u16string(eventSpec);
  const std::u16string_view rest = eventSpec.substr(open);
  const std::size_t brace = rest.find(u'{');
  if (brace == std::u16string_view::npos) return std::u16string(eventSpec);
  const std::size_t close = rest.rfind(u'}');
  std::u16string json;
  if (close != std::u16string_view::npos && close >= brace) json = rest.substr(brace, close - brace + 1);
  json = ConvertQuotes(std::move(json));

  boost::property_tree::ptree tree;
  try {
    std::istringstream input(tw::Utf16ToUtf8(json));
    boost::property_tree::read_json(input, tree);
  } catch (const boost::property_tree::json_parser_error& error) {
    ShowJsonError(static_cast<int>(error.line()), error.message());
    return std::u16string(eventSpec.substr(0, open));
  }
  if (parameters) {
    for (const auto& [key, child] : tree) {
      // Objects and arrays are stored as empty text; numbers and literals as their text.
      const std::u16string value = child.empty() ? tw::Utf8ToUtf16(child.data()) : std::u16string();
      parameters->SetValue(tw::Utf8ToUtf16(key).c_str(), value.c_str());
    }
  }
  return std::u16string(eventSpec.substr(0, open));
}

namespace {

// One listener's turn. What it throws is reported and goes no further: the other listeners
// and the sender go on (a plug-in's listener must not unwind into the core's caller).
void CallListener(YzIEventListener* listener, LPCWSTR name, YzIEvent* event) noexcept {
  try {
    listener->OnEvent(name, event);
  } catch (...) {
    ReportCurrentException("EventService: a listener of an event");
  }
}

// The core's function objects end what they throw as their OnEvent does: silently, since the
// HRESULT it would answer is not read. Inline, so that the listener costs one indirect call.
inline __attribute__((always_inline)) void CallListed(YzIEventListener* listener,
                                                       const EventListenerFunction* function, LPCWSTR name,
                                                       YzIEvent* event) noexcept {
  if (function) {
    try {
      (*function)(name, event);
    } catch (...) {
    }
  } else {
    CallListener(listener, name, event);
  }
}

// The event name of a fire: the fired text itself when it holds no "(", as nearly every one
// does, so that such a fire copies no text; otherwise the name that ParseEventSpec finds, which
// also stores the text's JSON members into the parameters.
class FiredName {
 public:
  FiredName(LPCWSTR eventSpec, YzIStringDictionary* parameters) : view_(eventSpec) {
    if (view_.find(u'(') == std::u16string_view::npos) {
      text_ = eventSpec;
    } else {
      parsed_ = ParseEventSpec(view_, parameters);
      view_ = parsed_;
      text_ = parsed_.c_str();
    }
  }
  FiredName(const FiredName&) = delete;
  FiredName& operator=(const FiredName&) = delete;

  std::u16string_view View() const { return view_; }
  LPCWSTR Text() const { return text_; }

 private:
  std::u16string parsed_;
  std::u16string_view view_;
  LPCWSTR text_ = nullptr;
};

}  // namespace

// A queued delivery. Whoever waits for it is woken by Finish, which also runs when the task that
// carries the delivery is dropped without running (a cancelled background job).
struct EventService::Delivery {
  ComPtr<EventService> service;
  ComPtr<Event> event;
  ComPtr<YzIEventListener> completion;
  std::u16string name;
  std::u16string excludedOwner;
  DWORD uiThreadId = 0;
  bool synchronous = false;

  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  bool completionLeftToCaller = false;

  void Finish() {
    std::lock_guard<std::mutex> guard(lock);
    finished = true;
    done.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> guard(lock);
    done.wait(guard, [this] { return finished; });
  }
  // The completion listener hears the answers of the event as its arguments.
  void DeliverCompletion() {
    if (!completion) return;
    ComPtr<Event> report = Event::Create(nullptr, event ? event->Results() : nullptr);
    if (report) CallListener(completion.Get(), name.c_str(), report.Get());
    completion.Reset();
  }
};

namespace {

// Finishes its delivery when the task holding it goes away, whether it ran or not.
struct DeliveryTaskBody {
  std::shared_ptr<void> keep;
  std::function<void()> finish;
  ~DeliveryTaskBody() {
    if (finish) finish();
  }
};

}  // namespace

ComPtr<EventService> EventService::Create() { return Make(); }

EventService::EventService() : uiThreadId_(GetCurrentThreadId()) {}

EventService::~EventService() {
  if (Event* spare = spareEvent_.exchange(nullptr)) spare->Release();
  Registry registry;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    registry.swap(registry_);
  }
}

STDMETHODIMP EventService::AddEventListener(LPCWSTR eventId, YzIEventListener* listener, bool synchronous) {
  if (!eventId || !listener) return E_INVALIDARG;
  return AddEventListenerEx(eventId, u"", listener, synchronous);
}

STDMETHODIMP EventService::AddEventListenerEx(LPCWSTR eventId, LPCWSTR ownerId, YzIEventListener* listener, bool) {
  if (!eventId || !ownerId || !listener) return E_INVALIDARG;
  return GuardHResult([&] {
    std::shared_ptr<const Snapshot> stale;  // let go after the lock
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto entry = registry_.find(std::u16string_view(eventId));
    if (entry == registry_.end()) entry = registry_.try_emplace(eventId).first;
    Subscriptions& subscriptions = entry->second.subscriptions;
    if (subscriptions.count(listener)) return E_FAIL;
    subscriptions.emplace(listener, Subscription{ComPtr<YzIEventListener>(listener), ownerId});
    stale = std::move(entry->second.snapshot);
    return S_OK;
  });
}

STDMETHODIMP EventService::RemoveEventListener(LPCWSTR eventId, YzIEventListener* listener) {
  if (!eventId || !listener) return E_INVALIDARG;
  return GuardHResult([&] {
    ComPtr<YzIEventListener> released;  // let go after the lock
    std::shared_ptr<const Snapshot> stale;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto entry = registry_.find(std::u16string_view(eventId));
    if (entry == registry_.end()) return E_INVALIDARG;
    auto it = entry->second.subscriptions.find(listener);
    if (it != entry->second.subscriptions.end()) {
      released = std::move(it->second.listener);
      entry->second.subscriptions.erase(it);
      stale = std::move(entry->second.snapshot);
    }
    return S_OK;
  });
}

STDMETHODIMP EventService::RemoveEventListenersOf(LPCWSTR ownerId) {
  if (!ownerId) return E_INVALIDARG;
  if (!*ownerId) return S_FALSE;
  return GuardHResult([&] {
    std::vector<ComPtr<YzIEventListener>> released;  // let go after the lock
    std::vector<std::shared_ptr<const Snapshot>> stale;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (auto& [name, entry] : registry_) {
      for (auto it = entry.subscriptions.begin(); it != entry.subscriptions.end();) {
        if (it->second.owner == ownerId) {
          if (entry.snapshot) stale.push_back(std::move(entry.snapshot));
          released.push_back(std::move(it->second.listener));
          it = entry.subscriptions.erase(it);
        } else {
          ++it;
        }
      }
    }
    return S_OK;
  });
}

const EventService::NameEntry* EventService::Listeners(std::u16string_view name,
                                                       std::shared_ptr<const Snapshot>& snapshot) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto found = registry_.find(name);
  if (found == registry_.end()) return nullptr;
  NameEntry& entry = found->second;
  if (!entry.snapshot) {
    auto made = std::make_shared<Snapshot>();
    made->reserve(entry.subscriptions.size());
    for (const auto& [key, subscription] : entry.subscriptions) {
      const auto* object = dynamic_cast<const EventListenerObject*>(subscription.listener.Get());
      made->push_back(Listed{subscription.listener, subscription.owner, object ? &object->Function() : nullptr});
    }
    entry.snapshot = std::move(made);
  }
  snapshot = entry.snapshot;
  return &entry;
}

bool EventService::IsSubscribed(const NameEntry& entry, YzIEventListener* listener) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return entry.subscriptions.count(listener) != 0;
}

void EventService::CallSubscribed(const std::u16string& name, const std::u16string& excluded, Event* event) {
  std::shared_ptr<const Snapshot> listeners;
  const NameEntry* entry = Listeners(name, listeners);
  if (!entry) return;
  for (const Listed& listed : *listeners) {
    if (!listed.owner.empty() && listed.owner == excluded) continue;
    // A listener removed by an earlier one during this delivery is not called.
    if (IsSubscribed(*entry, listed.listener.Get())) CallListed(listed.listener.Get(), listed.function, name.c_str(), event);
  }
}

STDMETHODIMP EventService::FireEventNow(LPCWSTR eventSpec, YzIStringDictionary* parameters, YzIStringArray** results) {
  if (!eventSpec || !parameters) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    const FiredName name(eventSpec, parameters);
    std::shared_ptr<const Snapshot> listeners;
    if (!Listeners(name.View(), listeners)) return S_FALSE;
    ComPtr<Event> event = TakeBorrowingEvent(parameters);
    if (!event) return E_OUTOFMEMORY;
    // A listener removed by an earlier one is still called: it is in the snapshot.
    for (const Listed& listed : *listeners) CallListed(listed.listener.Get(), listed.function, name.Text(), event.Get());
    event->EndBorrowing();
    if (results) {
      ComPtr<YzIStringArray> answers(event->Results());
      if (!answers) answers = YziStringArray::Create();
      *results = answers.Detach();
    }
    KeepSpareEvent(std::move(event));
    return S_OK;
  });
}

STDMETHODIMP EventService::FireEvent(LPCWSTR eventSpec, LPCWSTR excludedOwnerId, YzIStringDictionary* parameters,
                                     bool synchronous, bool background, YzIEventListener* completion) {
  if (!eventSpec || !excludedOwnerId || !parameters) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    const std::u16string name(FiredName(eventSpec, parameters).View());
    if (synchronous && !background) {
      ComPtr<Event> event = TakeBorrowingEvent(parameters);
      if (!event) return E_OUTOFMEMORY;
      CallSubscribed(name, excludedOwnerId, event.Get());
      event->EndBorrowing();
      if (completion) {
        ComPtr<Event> report = Event::Create(nullptr, event->Results());
        if (report) CallListener(completion, eventSpec, report.Get());
      }
      KeepSpareEvent(std::move(event));
      return S_OK;
    }

    ComPtr<Event> event = Event::Create(parameters, nullptr);
    if (!event) return E_OUTOFMEMORY;

    // Queued deliveries go through TaskService; without it nothing could ever deliver them.
    ComPtr<YzITaskService> tasks =
        ComPtr<YzITaskService>::FromHolder(GetServiceHolder(MakeContract("TaskService").c_str()));
    if (!tasks) return E_FAIL;
    auto delivery = std::make_shared<Delivery>();
    delivery->service = ComPtr<EventService>(this);
    delivery->event = std::move(event);
    delivery->completion = ComPtr<YzIEventListener>(completion);
    delivery->name = name;
    delivery->excludedOwner = excludedOwnerId;
    delivery->uiThreadId = uiThreadId_;
    delivery->synchronous = synchronous;

    auto body = std::make_shared<DeliveryTaskBody>();
    body->keep = delivery;
    Delivery* raw = delivery.get();
    body->finish = [raw] { raw->Finish(); };
    ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([body, raw] { raw->service->RunDelivery(*raw); }));
    if (!task) return E_OUTOFMEMORY;
    body.reset();
    const HRESULT posted =
        tasks->PostTask(task.Get(), kDeliveryTaskName, background ? kYzTaskBackground : kYzTaskUiThread);
    task.Reset();  // the service holds the task now; a dropped task finishes the delivery
    if (FAILED(posted)) return posted;
    if (synchronous) {
      delivery->Wait();
      bool leftToCaller;
      {
        std::lock_guard<std::mutex> guard(delivery->lock);
        leftToCaller = delivery->completionLeftToCaller;
      }
      if (leftToCaller) delivery->DeliverCompletion();
    }
    return S_OK;
  });
}

ComPtr<Event> EventService::TakeBorrowingEvent(YzIStringDictionary* parameters) {
  ComPtr<Event> spare = ComPtr<Event>::Adopt(spareEvent_.exchange(nullptr));
  if (spare && spare->ResetForReuse(parameters)) return spare;
  return Event::CreateBorrowing(parameters);
}

void EventService::KeepSpareEvent(ComPtr<Event> event) {
  // A listener that kept the event sees it unchanged: only an event nobody holds is reused.
  if (!event || !event->HeldOnlyByCaller()) return;
  Event* expected = nullptr;
  if (spareEvent_.compare_exchange_strong(expected, event.Get())) event.Detach();
}

void EventService::RunDelivery(Delivery& delivery) {
  // The listeners are those subscribed when the delivery runs, not when it was fired.
  CallSubscribed(delivery.name, delivery.excludedOwner, delivery.event.Get());
  if (delivery.completion) {
    if (GetCurrentThreadId() == delivery.uiThreadId) {
      delivery.DeliverCompletion();
    } else if (delivery.synchronous) {
      std::lock_guard<std::mutex> guard(delivery.lock);
      delivery.completionLeftToCaller = true;
    } else {
      ComPtr<YzITaskService> tasks =
          ComPtr<YzITaskService>::FromHolder(GetServiceHolder(MakeContract("TaskService").c_str()));
      ComPtr<YzITask> report = ComPtr<YzITask>::Adopt(MakeTask([&delivery] { delivery.DeliverCompletion(); }));
      if (tasks && report) tasks->SendTask(report.Get(), delivery.uiThreadId);
    }
  }
  delivery.Finish();
}
