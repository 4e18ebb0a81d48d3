#include "TridentNavigationListeners.h"

#include <set>

#include "PassThroughProtocol.h"
#include "platform/root.h"

namespace {

struct SourceRegistry {
  std::mutex lock;
  std::vector<ITridentNavigationListenerSource*> sources;
};
SourceRegistry& Sources() {
  static auto* registry = [] {
    tw::RegisterPlatformResetHandler(&ClearNavigationListenerSources);
    return new SourceRegistry;
  }();
  return *registry;
}

struct AliveRegistry {
  std::mutex lock;
  std::set<const NavigationListenerSet*> sets;
};
AliveRegistry& Alive() {
  static auto* registry = new AliveRegistry;
  return *registry;
}

// The listener's extended interface, asked afresh at each call.
template <class Call>
void WithExtended(ITridentNavigationListener* listener, Call call) {
  ITridentNavigationListenerEx* extended = nullptr;
  if (FAILED(listener->QueryInterface(__uuidof(ITridentNavigationListenerEx), reinterpret_cast<void**>(&extended))) ||
      !extended)
    return;
  call(extended);
  extended->Release();
}

LPCWSTR NonNull(LPCWSTR text) { return text ? text : u""; }

}  // namespace

void AddNavigationListenerSource(ITridentNavigationListenerSource* source) {
  if (!source) return;
  RegisterIe7ProtocolHandlers();
  source->AddRef();
  std::lock_guard hold(Sources().lock);
  Sources().sources.push_back(source);
}

void ClearNavigationListenerSources() {
  std::vector<ITridentNavigationListenerSource*> dropped;
  {
    std::lock_guard hold(Sources().lock);
    dropped.swap(Sources().sources);
  }
  for (ITridentNavigationListenerSource* source : dropped) source->Release();
}

bool HasNavigationListenerSources() {
  std::lock_guard hold(Sources().lock);
  return !Sources().sources.empty();
}

tw::ComRef<NavigationListenerSet> NavigationListenerSet::Create() {
  auto set = Make();
  std::lock_guard hold(Sources().lock);
  for (ITridentNavigationListenerSource* source : Sources().sources) {
    ITridentNavigationListener* listener = nullptr;
    if (SUCCEEDED(source->CreateListener(&listener)) && listener) set->listeners_.push_back(listener);
  }
  return set;
}

NavigationListenerSet::NavigationListenerSet() {
  std::lock_guard hold(Alive().lock);
  Alive().sets.insert(this);
}

NavigationListenerSet::~NavigationListenerSet() {
  {
    std::lock_guard hold(Alive().lock);
    Alive().sets.erase(this);
  }
  for (ITridentNavigationListener* listener : listeners_) listener->Release();
}

bool NavigationListenerSet::IsAlive(const NavigationListenerSet* set) {
  std::lock_guard hold(Alive().lock);
  return Alive().sets.count(set) != 0;
}

void NavigationListenerSet::OnBeginRequest(LPCWSTR address) {
  for (ITridentNavigationListener* listener : listeners_) listener->OnBeginRequest(NonNull(address));
}
void NavigationListenerSet::OnTerminate() {
  for (ITridentNavigationListener* listener : listeners_) listener->OnTerminate();
}
void NavigationListenerSet::OnProgress(ULONG status, LPCWSTR text) {
  for (ITridentNavigationListener* listener : listeners_) listener->OnProgress(status, NonNull(text));
}
void NavigationListenerSet::OnValue(DWORD value) {
  for (ITridentNavigationListener* listener : listeners_) listener->OnValue(value);
}
void NavigationListenerSet::OnBeginRequestEx(ITridentHeaderQuery* query, LPCWSTR address) {
  for (ITridentNavigationListener* listener : listeners_) {
    bool extended = false;
    WithExtended(listener, [&](ITridentNavigationListenerEx* ex) {
      extended = true;
      ex->OnBeginRequestEx(query, NonNull(address));
    });
    if (!extended) listener->OnBeginRequest(NonNull(address));
  }
}
void NavigationListenerSet::OnData(ITridentHeaderQuery* query, DWORD flags, ULONG progress, ULONG maximum) {
  for (ITridentNavigationListener* listener : listeners_)
    WithExtended(listener, [&](ITridentNavigationListenerEx* ex) { ex->OnData(query, flags, progress, maximum); });
}
void NavigationListenerSet::OnResult(ITridentHeaderQuery* query, HRESULT result, DWORD error, LPCWSTR text) {
  for (ITridentNavigationListener* listener : listeners_)
    WithExtended(listener, [&](ITridentNavigationListenerEx* ex) { ex->OnResult(query, result, error, NonNull(text)); });
}

HRESULT HeaderQueryRelay::QueryInfo(DWORD option, LPVOID buffer, DWORD* size, DWORD* flags) {
  std::lock_guard hold(lock_);
  return target_ ? target_->QueryInfo(option, buffer, size, flags, nullptr) : E_UNEXPECTED;
}

void HeaderQueryRelay::Detach() {
  std::lock_guard hold(lock_);
  target_ = nullptr;
}
