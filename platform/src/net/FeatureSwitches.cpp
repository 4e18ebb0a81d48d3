// urlmon's feature switches: one set for the process and one for each thread that set its own.
#include <bitset>
#include <map>
#include <mutex>

#include "platform/kernel.h"
#include "platform/net/urlmon.h"
#include "platform/root.h"

namespace {

// A feature's value in one scope: unset, or on or off.
struct FeatureScope {
  // Whether this scope has a value at all, kept apart from the value so that a thread's explicit
  // "off" can override the process's "on".
  std::bitset<FEATURE_ENTRY_COUNT> set;
  std::bitset<FEATURE_ENTRY_COUNT> on;
  void Put(int feature, bool enable) {
    set[feature] = true;
    on[feature] = enable;
  }
};

struct FeatureSwitchTable {
  std::mutex lock;
  FeatureScope process;
  // Keyed by thread id. A thread gets an entry when it first sets a feature for itself; asking
  // does not create one.
  std::map<DWORD, FeatureScope> threads;
};

FeatureSwitchTable& FeatureSwitchesOfProcess() {
  static FeatureSwitchTable* switches = [] {
    // A reset empties the table but keeps the object, so references to it stay valid. The handler
    // fetches the table through this function, so it must not run until the initialisation has
    // finished.
    tw::RegisterPlatformResetHandler([] {
      std::lock_guard<std::mutex> guard(FeatureSwitchesOfProcess().lock);
      FeatureSwitchesOfProcess().process = FeatureScope{};
      FeatureSwitchesOfProcess().threads.clear();
    });
    return new FeatureSwitchTable;
  }();
  return *switches;
}

// Has to come before any use of the bitsets, whose operator[] does not check its index.
bool IsKnownFeature(int feature) { return feature >= 0 && feature < FEATURE_ENTRY_COUNT; }

}  // namespace

HRESULT CoInternetSetFeatureEnabled(int feature, DWORD flags, BOOL enable) {
  if (!IsKnownFeature(feature)) return E_FAIL;
  if (!(flags & (SET_FEATURE_ON_THREAD | SET_FEATURE_ON_PROCESS))) return E_INVALIDARG;
  FeatureSwitchTable& switches = FeatureSwitchesOfProcess();
  std::lock_guard<std::mutex> guard(switches.lock);
  // Both flags may be given in one call, which then writes both scopes under the same lock.
  if (flags & SET_FEATURE_ON_PROCESS) switches.process.Put(feature, enable != FALSE);
  if (flags & SET_FEATURE_ON_THREAD) switches.threads[GetCurrentThreadId()].Put(feature, enable != FALSE);
  return S_OK;
}

HRESULT CoInternetIsFeatureEnabled(int feature, DWORD flags) {
  if (!IsKnownFeature(feature)) return E_FAIL;
  FeatureSwitchTable& switches = FeatureSwitchesOfProcess();
  std::lock_guard<std::mutex> guard(switches.lock);
  // A thread's own value decides if it has one; otherwise the process's does. With the process on
  // and the thread off, this flag gives S_FALSE, and without it the answer is S_OK. A feature set
  // nowhere counts as off.
  if (flags & GET_FEATURE_FROM_THREAD) {
    auto thread = switches.threads.find(GetCurrentThreadId());
    if (thread != switches.threads.end() && thread->second.set[feature])
      return thread->second.on[feature] ? S_OK : S_FALSE;
  }
  return switches.process.on[feature] ? S_OK : S_FALSE;
}
