// HiddenWindowService: named, invisible, disabled windows that components share as parents and
// owners of windows that must exist but not be seen ("HiddenWindow", "ch_view"). The first
// component that needs a name creates its window; all then get it by name. Every window is
// destroyed at "Client.Finalize" and with the service. UI thread only; the table has no lock.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "ServiceParts.h"
#include "core_library/RefHolder.h"
#include "core_library/WeakSelf.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIHiddenWindowService.h"
#include "platform/com/object.h"
#include "platform/kernel/thread_checker.h"
#include "platform/user.h"

class HiddenWindowService final : public tw::ComObject<HiddenWindowService, YzIHiddenWindowService, CoreServicePart> {
 public:
  // Finds the main window that hidden windows become children of; null while there is none.
  using MainWindowLookup = std::function<HWND()>;

  // Subscribes to "Client.Finalize" with EventService. Without a lookup of its own the service
  // asks WidgetService for the widget window "MainWindow".
  static ComPtr<HiddenWindowService> Create(MainWindowLookup mainWindow = {});

  STDMETHODIMP CreateHiddenWindow(LPCWSTR name) override;
  STDMETHODIMP GetHiddenWindow(LPCWSTR name, YzIHandle** window) override;
  STDMETHODIMP DestroyHiddenWindow(LPCWSTR name) override;
  STDMETHODIMP Reserved(void* first, void* second) override;

 private:
  friend ComObject;
  explicit HiddenWindowService(MainWindowLookup mainWindow);
  ~HiddenWindowService() override;
  void DestroyAll();
  MainWindowLookup mainWindow_;
  std::unordered_map<std::u16string, ComPtr<YzIHandle>> windows_;
  // The "Client.Finalize" subscription, with the EventService it was made with; the listener
  // reaches the service through `self_`, which the destructor clears first, so a late event
  // finds nobody.
  WeakSelf<HiddenWindowService> self_{this};
  ComPtr<YzIEventService> events_;
  ComPtr<YzIEventListener> finalizeListener_;
  // Asserted on every call in the debug build. Detached at first: the thread of the first
  // call owns the service, whichever thread the registry made it on.
  tw::ThreadChecker uiThread_;
};
