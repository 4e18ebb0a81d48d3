#include "TabControllerEco.h"

#include <algorithm>
#include <atomic>

#include "TabController.h"
#include "TabControllerRegistry.h"
#include "TabControllerStartup.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/SystemInfo.h"
#include "core_library/YzITaskService.h"

namespace tab {
namespace {

constexpr char16_t kMemoryTask[] = u"YzTabController.EnterMemoryEcoMode";
constexpr char16_t kSnapshotTask[] = u"YzTabController.RegisterTimeout.SaveSnapshot";
constexpr UINT kMinimumMemoryInterval = 1000;
constexpr UINT kMaximumMemoryInterval = 86400000;

std::atomic<TabEcoMode::WorkingSetReader> workingSetReader{nullptr};

SIZE_T WorkingSet() {
  if (auto reader = workingSetReader.load()) return reader();
  return GetProcessWorkingSetBytes();
}

// An unsigned decimal; `fallback` when missing, not a number or beyond 32 bits.
ULONGLONG SettingNumber(LPCWSTR key, ULONGLONG fallback) {
  bool ok = false;
  ULONGLONG value = ParseUnsigned(ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), key),
                                  0xFFFFFFFFULL, &ok);
  return ok ? value : fallback;
}

ULONGLONG StampOf(YzITab* tab, bool* has) {
  for (LPCWSTR key : {u"z-order", u"construct-index"}) {
    std::u16string text = TabText(tab, key);
    if (text.empty()) continue;
    *has = true;
    return ParseUnsigned(text);
  }
  *has = false;
  return 0;
}

struct Loaded {
  ComPtr<YzITab> tab;
  ComPtr<YzITabGroup> group;
};

std::vector<Loaded> LoadedTabs(const std::vector<ComPtr<TabGroup>>& groups, TabManager* manager) {
  std::vector<Loaded> loaded;
  for (auto& group : groups) {
    INT count = 0;
    group->GetTabCount(&count);
    for (INT i = 0; i < count; ++i) {
      ComPtr<YzITab> tab;
      if (FAILED(group->GetTab(i, tab.Put())) || !tab) continue;
      Tab* own = manager->FindTabObject(tab.Get());
      if (own && own->HasBrowser()) loaded.push_back({tab, ComPtr<YzITabGroup>(group.Get())});
    }
  }
  return loaded;
}

}  // namespace

void TabEcoMode::SetWorkingSetReaderForTesting(WorkingSetReader reader) { workingSetReader.store(reader); }

TabEcoMode::MemorySizeHold::MemorySizeHold(TabController* controller) : controller_(controller) {
  if (controller_) ++controller_->Eco().memoryHolds_;
}

TabEcoMode::MemorySizeHold::~MemorySizeHold() {
  if (!controller_) return;
  TabEcoMode& eco = controller_->Eco();
  if (--eco.memoryHolds_ == 0) eco.heldMemoryMb_.reset();
}

DWORD TabEcoMode::TotalMemoryMb() {
  if (heldMemoryMb_) return *heldMemoryMb_;
  DWORD total = 0;
  GetPhysicalMemoryMb(&total, nullptr);
  if (memoryHolds_ > 0) heldMemoryMb_ = total;
  return total;
}

UINT TabEcoMode::GetEcoModeMaxTabCount() {
  ULONGLONG setting = SettingNumber(u"client.TabGroup-EcoModeMaxTabCount", 20);
  const DWORD total = TotalMemoryMb();
  if (total <= 2559) return UINT(std::min<ULONGLONG>(setting, 10));
  if (total <= 3583) return UINT(std::min<ULONGLONG>(setting, 15));
  return UINT(setting);
}

void TabEcoMode::RequestEcoMode() {
  if (!ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.TabGroup-EcoMode", false))
    return;
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    auto empty = YziStringDictionary::Create();
    events->FireEvent(u"TabManager.Action.EnterEcoMode", u"", empty.Get(), false, false, nullptr);
  }
}

HRESULT TabEcoMode::EnterEcoMode(bool destroyExtra, bool estimateOnly) {
  TabManager* owner = controller_.Owner();
  if (!owner) return E_FAIL;
  ComPtr<TabController> self(&controller_);
  UINT maximum = GetEcoModeMaxTabCount();
  ComPtr<YzITabGroup> current;
  ComPtr<YzITab> keep;
  if (SUCCEEDED(owner->GetCurrentGroupOrFirst(current.Put())) && current) current->GetActivatedTab(keep.Put());
  ULONGLONG base = owner->ZOrderCounter() + 100;
  struct Candidate {
    ULONGLONG key;
    ComPtr<YzITab> tab;
  };
  std::vector<Candidate> candidates;
  auto loaded = LoadedTabs(owner->Groups(), owner);
  for (auto& each : loaded) {
    if (estimateOnly) SetTabText(each.tab.Get(), u"ecomode-close", u"");
    if (each.tab.Get() == keep.Get()) continue;
    bool hasZOrder = !TabText(each.tab.Get(), u"z-order").empty();
    bool has = false;
    ULONGLONG stamp = StampOf(each.tab.Get(), &has);
    if (!has) continue;
    candidates.push_back({hasZOrder ? stamp + base : stamp, each.tab});
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.key > b.key; });
  auto unload = [&](YzITab* tab) {
    if (estimateOnly) SetTabBool(tab, u"ecomode-close", true);
    else controller_.Registry().SuspendTab(tab);
  };
  if (destroyExtra) {
    for (auto& candidate : candidates) unload(candidate.tab.Get());
    return S_OK;
  }
  if (loaded.size() <= maximum) return S_FALSE;
  std::size_t excess = loaded.size() - maximum;
  if (excess >= candidates.size()) return S_OK;
  auto events = ServiceByName<YzIEventService>("EventService");
  for (std::size_t i = maximum; i < candidates.size(); ++i) {
    if (events) {
      auto parameters = MakeParameters({{u"tab-id", IdOf(candidates[i].tab.Get())}});
      events->FireEvent(u"Tab.LoadingStop", u"", parameters.Get(), false, false, nullptr);
    }
    unload(candidates[i].tab.Get());
  }
  return S_OK;
}

bool TabEcoMode::IsMemoryBelowWarning() {
  ULONGLONG size = SettingNumber(Is64BitWindows() ? u"client.TabGroup-MemoryEcoModeWarningSize64"
                                                  : u"client.TabGroup-MemoryEcoModeWarningSize32",
                                 0);
  ULONGLONG workingSet = WorkingSet();
  if (size == 0 || workingSet == 0) return false;
  constexpr ULONGLONG kMebibyte = 1048576;
  if (size > ~0ULL / kMebibyte) return true;
  return size * kMebibyte >= workingSet;
}

HRESULT TabEcoMode::EnterMemoryEcoMode() {
  TabManager* owner = controller_.Owner();
  if (!owner) return E_FAIL;
  if (IsMemoryBelowWarning()) return S_FALSE;
  ComPtr<TabController> self(&controller_);
  owner->Loader().DropQueuedLoads();
  ComPtr<YzITabGroup> current;
  owner->GetCurrentGroupOrFirst(current.Put());
  ULONGLONG base = owner->ZOrderCounter() + 100;
  struct Candidate {
    ULONGLONG key;
    ComPtr<YzITab> tab;
  };
  std::vector<Candidate> candidates;
  for (auto& each : LoadedTabs(owner->Groups(), owner)) {
    std::u16string uri = TabText(each.tab.Get(), u"uri");
    ULONGLONG value = 0;
    if (uri != u"about:blank") {
      if (uri.compare(0, 6, u"https:") == 0) value += 1000;
      bool inCurrent = each.group.Get() == current.Get();
      ComPtr<YzITab> activated;
      each.group->GetActivatedTab(activated.Put());
      if (activated.Get() == each.tab.Get()) value += (inCurrent ? 1000000 : 100000) + 100;
      else if (inCurrent) value += 100;
      if (controller_.IsNavigationLocked(each.tab.Get()) == S_OK) value += 500;
    }
    bool has = false;
    ULONGLONG stamp = StampOf(each.tab.Get(), &has);
    candidates.push_back({value + stamp + base, each.tab});
  }
  if (candidates.size() < 6) return S_FALSE;
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
  owner->Loader().QueueBrowserUnload(candidates.front().tab.Get(), 1000);
  return S_OK;
}

UINT TabEcoMode::MemoryEcoModeInterval() {
  ULONGLONG interval = SettingNumber(u"client.TabGroup-MemoryEcoModeInterval", 0);
  return UINT(std::clamp<ULONGLONG>(interval, kMinimumMemoryInterval, kMaximumMemoryInterval));
}

void TabEcoMode::ScheduleMemoryEcoMode() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  tasks->CancelTask(kMemoryTask);
  if (!ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.TabGroup-MemoryEcoMode",
                       false))
    return;
  // No reference: the controller cancels the task when it goes.
  auto task = ComPtr<YzITask>::Adopt(MakeTask([] {
    auto empty = YziStringDictionary::Create();
    FireNow(u"TabManager.Action.EnterMemoryEcoMode", empty.Get());
  }));
  if (task) tasks->PostDelayedTask(task.Get(), kMemoryTask, MemoryEcoModeInterval(), true);
}

void TabEcoMode::ScheduleSnapshotSave() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  auto task = ComPtr<YzITask>::Adopt(MakeTask([this] {
    if (auto again = ServiceByName<YzITaskService>("TaskService")) again->CancelTask(kSnapshotTask);
    if (controller_.Startup().StartupDone()) SaveSnapshotTask();
    ScheduleSnapshotSave();
  }));
  if (task) tasks->PostDelayedTask(task.Get(), kSnapshotTask, 5000, false);
}

HRESULT TabEcoMode::SaveSnapshotTask() {
  std::u16string mode =
      ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.TabManager-SaveSnapshot");
  TabManager* owner = controller_.Owner();
  if (!owner || !StartsWithNoCase(mode, u"interval") || mode.size() != 8) return E_ABORT;
  HRESULT hr = GuardHResult([&] { return owner->SaveSession(); });
  return hr;
}

void TabEcoMode::CancelTasks() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  tasks->CancelTask(u"YzTabController.EnterEcoMode");
  tasks->CancelTask(kSnapshotTask);
}

void TabEcoMode::CancelMemoryEcoMode() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kMemoryTask);
}

}  // namespace tab
