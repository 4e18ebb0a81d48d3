// The hand-over of the common-control class names to their models: the system class table
// names every common control with a plain default procedure; each control model hands its
// procedure in here, and it is put into the class after the table is (re)built: at the first
// thread's first platform call and after every platform reset. Any thread.
// InitCommonControlsEx has nothing more to load: the classes are there from the start.
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commctrl/ControlModels.h"
#include "platform/commctrl.h"
#include "platform/kernel/thread.h"
#include "platform/root.h"
#include "user/windows/UserState.h"

namespace tw::user {

namespace {

struct ControlModels {
  std::mutex lock;
  std::vector<std::pair<std::u16string, WNDPROC>> models;
  std::atomic<bool> applied{false};
};

ControlModels& Models() {
  static ControlModels* models = new ControlModels;
  return *models;
}

void ApplyControlModels() {
  ControlModels& m = Models();
  std::vector<std::pair<std::u16string, WNDPROC>> models;
  {
    std::lock_guard<std::mutex> guard(m.lock);
    models = m.models;
  }
  RegisterSystemClasses();
  std::lock_guard<std::mutex> guard(UserLock());
  for (auto& c : S().classes) {
    if (!c->system) continue;
    for (auto& [name, proc] : models)
      if (c->name == name) c->info.lpfnWndProc = proc;
  }
  m.applied = true;
}

class ModelInstaller final : public tw::ThreadObserver {
 public:
  void OnThreadAttach(DWORD) override {
    if (!Models().applied.exchange(true)) ApplyControlModels();
  }
  void OnThreadDetach(DWORD) override {}
};

}  // namespace

bool InstallControlModel(const char16_t* className, WNDPROC proc) {
  ControlModels& m = Models();
  bool first = false;
  {
    std::lock_guard<std::mutex> guard(m.lock);
    first = m.models.empty();
    m.models.emplace_back(className, proc);
  }
  if (!first) return true;
  // The user state registers its own reset first, so the models go back in after it.
  (void)S();
  RegisterPlatformResetHandler(&ApplyControlModels);
  static ModelInstaller installer;
  tw::AddThreadObserver(&installer);
  return true;
}

}  // namespace tw::user

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  tw::user::RegisterSystemClasses();
  return TRUE;
}
