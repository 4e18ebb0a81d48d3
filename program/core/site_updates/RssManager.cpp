#include "RssManager.h"

#include "core_library/BookmarkFacadeV3.h"
#include "core_library/CallableAdapters.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel/object.h"
#include "platform/kernel/path.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/time.h"

namespace site_updates {
namespace {

constexpr DWORD kInitializeDelayMillis = 500;

HRESULT NewText(const char16_t* text, YzIString** out) {
  *out = YziString::FromChars(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The feed addresses of every bookmark marked as a feed, in the store's order.
std::vector<std::u16string> BookmarkedFeeds() {
  std::vector<std::u16string> feeds;
  auto bookmarks = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  ComPtr<YzIStringArray> ids;
  UINT count = 0;
  if (!bookmarks || FAILED(bookmarks->FindItemsByProperty(u"feed", u"1", ids.Put())) || !ids ||
      FAILED(ids->GetCount(&count)))
    return feeds;
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> id;
    if (SUCCEEDED(ids->GetAt(i, id.Put())) && id)
      feeds.push_back(BookmarkFacadeV3::GetFeedUri(GetStdStringFromInterface(id.Get(), u"").c_str()));
  }
  return feeds;
}

}  // namespace

RssManager::RssManager()
    : subscriptions_(EventSubscriptions::Make()),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      stopped_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (subscriptions_) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent*) {
      StopWorker();
      return S_OK;
    }));
    subscriptions_->Add(u"Client.Finalize", listener.Get(), 0);
  }
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  // The task holds the object until it has run, so that a plug-in let go early stays usable.
  ComPtr<RssManager> self(this);
  auto initialized = ComPtr<YzITask>::Adopt(MakeTask([self] { self->OnInitialized(); }));
  if (tasks && initialized)
    tasks->PostDelayedTask(initialized.Get(), u"YzRssManager.Initialized", kInitializeDelayMillis, false);
}

RssManager::~RssManager() {
  if (subscriptions_) subscriptions_->RemoveAll();
  StopWorker();
  // The worker reads the store: it must have ended before the store goes. Its request was
  // cancelled above, so this wait ends with that request's own unwinding.
  if (workerPosted_ && stopped_) WaitForSingleObject(stopped_, INFINITE);
  if (cacheLoaded_) {
    if (const std::u16string path = CachePath(); !path.empty()) store_.SaveCache(path);
  }
  if (stop_) CloseHandle(stop_);
  if (stopped_) CloseHandle(stopped_);
}

std::u16string RssManager::CachePath() const {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  const std::optional<std::u16string> caches = FindDirectoryPath(directories.Get(), u"user.caches");
  if (!caches || caches->empty()) return {};
  WCHAR path[MAX_PATH] = {};
  if (caches->size() >= MAX_PATH) return {};
  std::copy(caches->begin(), caches->end(), path);
  if (!PathAppendW(path, u"rss") || !PathAppendW(path, u"rss.json")) return {};
  return path;
}

void RssManager::OnInitialized() {
  if (const std::u16string path = CachePath(); !path.empty()) store_.LoadCache(path);
  // Written at the end only when it was read: a cache that never loaded is not overwritten.
  cacheLoaded_ = true;
  // The bookmark store belongs to the UI thread: the feeds the first refresh keeps are read here,
  // before the worker starts, never from the worker.
  bookmarkedAtStart_ = BookmarkedFeeds();
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks || !stop_ || !stopped_ || WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0) return;
  auto worker = ComPtr<YzITask>::Adopt(MakeTask([this] { RunWorker(); }));
  if (worker && SUCCEEDED(tasks->PostTask(worker.Get(), u"YzRssManager.ExecuteThread", kYzTaskBackground)))
    workerPosted_ = true;
}

void RssManager::RunWorker() {
  ULONGLONG nextRefresh = GetTickCount64() + kRssFirstRefreshMillis;
  bool first = true;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD wait = nextRefresh > now ? DWORD(nextRefresh - now) : 0;
    const HANDLE handles[] = {stop_, store_.queueSignal()};
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, wait);
    try {
      if (woke == WAIT_OBJECT_0 + 1) {
        store_.FetchNext();
      } else if (woke == WAIT_TIMEOUT) {
        store_.Refresh(first, first ? bookmarkedAtStart_ : std::vector<std::u16string>());
        first = false;
        nextRefresh = GetTickCount64() + kRssRefreshMillis;
      } else {
        break;
      }
    } catch (...) {
      // One feed's failure ends no worker: the others are still fetched.
    }
  }
  SetEvent(stopped_);
}

void RssManager::StopWorker() {
  if (!stop_) return;
  SetEvent(stop_);
  store_.CancelFetches();
  if (workerPosted_) WaitForSingleObject(stopped_, kRssStopWaitMillis);
}

STDMETHODIMP RssManager::GetFeed(LPCWSTR uri, INT* state, YzIArray** entries) {
  if (!uri) return E_INVALIDARG;
  if (!state || !entries) return E_POINTER;
  std::vector<FeedPair> pairs;
  INT feedState = 0;
  if (FAILED(store_.GetFeed(uri, feedState, pairs))) return E_FAIL;
  auto list = YziArray::Create();
  if (!list) return E_OUTOFMEMORY;
  for (const FeedPair& pair : pairs) {
    auto item = TextPair::Create();
    if (!item) return E_OUTOFMEMORY;
    item->SetFirst(pair.title.c_str());
    item->SetSecond(pair.link.c_str());
    list->Add(static_cast<YzITextPair*>(item.Get()));
  }
  *state = feedState;
  *entries = ComPtr<YzIArray>(std::move(list)).Detach();
  return S_OK;
}

STDMETHODIMP RssManager::RequestUpdate(LPCWSTR uri) {
  if (!uri) return E_INVALIDARG;
  store_.RequestUpdate(uri);
  return S_OK;
}

STDMETHODIMP RssManager::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  return NewText(u"{3D5F0095-C866-4F92-A935-D65111C72319}", guid);
}

STDMETHODIMP RssManager::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  return NewText(u"3.0.0", version);
}

}  // namespace site_updates

IUnknown* CreateRssManager() {
  return static_cast<YzIRssManager*>(site_updates::RssManager::Make().Detach());
}
