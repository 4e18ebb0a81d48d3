#include "TridentUserAgentStore.h"

#include <map>
#include <mutex>

#include "platform/kernel.h"

namespace {

struct Store {
  std::mutex lock;
  std::map<const void*, std::u16string> views;
  std::map<DWORD, std::u16string> threads;
};
Store& Agents() {
  static Store* store = new Store;
  return *store;
}

}  // namespace

void SetThreadUserAgent(const std::u16string& text, const void* view) {
  Store& store = Agents();
  std::lock_guard<std::mutex> guard(store.lock);
  if (view) {
    store.views[view] = text;
  } else {
    store.threads[GetCurrentThreadId()] = text;
  }
}

std::u16string GetThreadUserAgent(const void* servedView) {
  Store& store = Agents();
  std::lock_guard<std::mutex> guard(store.lock);
  if (servedView) {
    auto found = store.views.find(servedView);
    if (found != store.views.end()) return found->second;
  }
  auto found = store.threads.find(GetCurrentThreadId());
  return found == store.threads.end() ? std::u16string() : found->second;
}

void ForgetThreadUserAgent(const void* view) {
  Store& store = Agents();
  std::lock_guard<std::mutex> guard(store.lock);
  if (view) {
    store.views.erase(view);
  } else {
    store.threads.erase(GetCurrentThreadId());
  }
}
