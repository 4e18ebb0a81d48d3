// The engine's death and restart: the dead-peer callback's one queued recovery, and the recovery
// itself, which forgets the dead process and its channels, puts every tab back to waiting for
// delayed loading, starts a new engine and gives the active tab a new browser.
#include "ChromiumEngine.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace {

void FireEmptyEvent(LPCWSTR name) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (events && parameters) events->FireEventNow(name, parameters.Get(), nullptr);
}

}  // namespace

void ChromiumEngine::OnIpcDead() {
  // The ipc library calls back at every connection check once the process has ended; the
  // first call queues the recovery and the rest find it queued.
  if (restartPosted_.exchange(true)) return;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([this] { OnIpcDeadImpl(); }));
  if (!tasks || !task || FAILED(tasks->PostDelayedTask(task.Get(), u"YzChromiumEngine::OnIpcDeadImpl", 50, false))) {
    restartPosted_ = false;
  }
}

void ChromiumEngine::OnIpcDeadImpl() {
  processHost_.CloseFrameOneChannels();
  // The old watch is gone: a later death is the new engine's.
  restartPosted_ = false;

  engineCreatedTabs_.clear();
  processHost_.ForgetChannelTables();
  browsers_.UnbindAll();
  browsers_.ClearRequests();
  router_.ClearQueue();
  router_.ClearHeld();
  commands_.ClearPending();
  router_.ClearHandlers();
  browsers_.ClearShown();
  processHost_.EndProcess();
  ignoreNextEngineTab_ = true;

  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (manager && (FAILED(manager->GetTabController(controller.Put())) || !controller)) controller.Reset();
  if (controller) {
    INT count = 0;
    if (FAILED(manager->GetTabCount(&count))) count = 0;
    for (INT i = 0; i < count; ++i) {
      ComPtr<YzITab> tab;
      // The tab model's suspension closes the browser, keeps the history on the tab and marks
      // it waiting for delayed loading.
      if (SUCCEEDED(manager->GetTabAt(count - 1 - i, tab.Put())) && tab) controller->SuspendTab(tab.Get());
    }
  }
  FireEmptyEvent(u"YzChromiumEngine.Dead");

  RegisterUiHandlers();
  processHost_.OpenChannel(1, false);
  EnsureEngineStarted();

  if (controller) {
    ComPtr<YzITab> active;
    if (SUCCEEDED(manager->GetActiveTab(active.Put())) && active) controller->EnsureBrowserExists(active.Get());
  }
  FireEmptyEvent(u"YzChromiumEngine.Restart");
}
