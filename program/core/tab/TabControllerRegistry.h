// The tab controller's browser registry: which browser object each tab shows, the browser made
// for a tab that has none, and the browsers let go of when a tab is unloaded or suspended. UI
// thread; holds references on its tabs and their browser objects, none on the controller.
#pragma once

#include <map>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

namespace tab {

class TabController;

class TabBrowserRegistry {
 public:
  explicit TabBrowserRegistry(TabController& controller) : controller_(controller) {}
  TabBrowserRegistry(const TabBrowserRegistry&) = delete;
  TabBrowserRegistry& operator=(const TabBrowserRegistry&) = delete;
  ~TabBrowserRegistry() { ReleaseRegistry(); }

  void RegisterTabBrowser(YzITab* tab, IUnknown* browserObject);
  void UnregisterTabBrowser(YzITab* tab);
  bool HasRegisteredBrowser(YzITab* tab) const;
  // Ends every browser object the registry holds.
  void ReleaseRegistry();
  static void EndBrowserObject(UnknownPtr& browser);

  HRESULT GetTabBrowser(YzITab* tab, IUnknown** browserObject);
  HRESULT EnsureBrowserExists(YzITab* tab);
  HRESULT UnloadTab(YzITab* tab);
  // Unloads the tab and lets its browser object go; the tab waits for its next browser.
  HRESULT SuspendTab(YzITab* tab);
  HRESULT FindTabByBrowserId(LPCWSTR browserId, YzITab** tab);

 private:
  // The work of EnsureBrowserExists, which answers what this throws as an HRESULT.
  HRESULT EnsureBrowserExistsUnguarded(YzITab* tab);
  // A delay-loaded tab gets its browser from the manager's browser source with the page it
  // had; false when no browser came of it.
  bool LoadDelayedBrowser(YzITab* tab);
  HRESULT BindSourceBrowser(YzITab* tab);
  static void FireBrowserChanged(YzITab* tab);

  TabController& controller_;
  struct Binding {
    ComPtr<YzITab> tab;
    UnknownPtr browser;
  };
  std::map<YzITab*, Binding> registry_;
};

}  // namespace tab
