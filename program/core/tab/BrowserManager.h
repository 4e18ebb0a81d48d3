// The built-in plug-in "BrowserManager": the registry of page engines by engine GUID and of
// live browsers by browser id, which opens a tab's browser with the engine the settings and
// the address choose and publishes the browser's widget under its id. BrowserList pairs each
// browser with the legacy browser object behind it and carries the browser services. The manager lives on the UI thread; the
// browser list's pairs are under one mutex.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BrowserListServices.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

namespace tab {

class BrowserList final : public tw::ComObject<BrowserList, YzIBrowserList> {
 public:
  STDMETHODIMP GetLegacyBrowser(YzIBrowser* browser, IUnknown** legacy) override;
  STDMETHODIMP GetBrowserOfLegacy(IUnknown* legacy, YzIBrowser** browser) override;
  STDMETHODIMP RebindLegacy(IUnknown* legacy, YzIBrowser* browser) override;
  void AddPair(YzIBrowser* browser, IUnknown* legacy);
  void RemovePair(YzIBrowser* browser);

 private:
  friend ComObject;
  BrowserList() : services_(BrowserListServices::Create()) {}
  ComPtr<BrowserListServices> services_;
  std::mutex lock_;
  // Not counted: a browser leaves the list before it goes (UnregisterBrowser).
  std::vector<std::pair<YzIBrowser*, IUnknown*>> pairs_;
};

class BrowserManager final : public tw::ComObject<BrowserManager, YzIBrowserManager, YzIPlugin> {
 public:
  static ComPtr<BrowserManager> Create();

  STDMETHODIMP RegisterEngine(LPCWSTR engineGuid, YzIBrowserEngine* engine) override;
  STDMETHODIMP UnregisterEngine(LPCWSTR engineGuid) override;
  STDMETHODIMP GetEngineGuids(YzIStringArray** guids) override;
  STDMETHODIMP GetEngine(LPCWSTR engineGuid, YzIBrowserEngine** engine) override;
  STDMETHODIMP OpenBrowser(LPCWSTR engineGuid, LPCWSTR uri, IUnknown* parameter, YzIBrowser** browser) override;
  STDMETHODIMP GetBrowserList(YzIBrowserList** list) override;
  STDMETHODIMP RegisterBrowser(LPCWSTR browserId, YzIBrowser* browser) override;
  STDMETHODIMP UnregisterBrowser(LPCWSTR browserId) override;
  STDMETHODIMP FindBrowser(LPCWSTR browserId, YzIBrowser** browser) override;
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  // The engine GUID that OpenBrowser uses for the GUID asked for and the address.
  static std::u16string ChooseEngine(const std::u16string& asked, const std::u16string& uri);

 private:
  friend ComObject;
  BrowserManager();
  ~BrowserManager() override;

  ComPtr<BrowserList> list_;
  std::unordered_map<std::u16string, ComPtr<YzIBrowserEngine>> engines_;
  std::unordered_map<std::u16string, YzIBrowser*> browsers_;  // not counted: the tab owns it
};

// A new string variant; a null text counts as empty.
VariantPtr MakeStringVariant(LPCWSTR text);

}  // namespace tab
