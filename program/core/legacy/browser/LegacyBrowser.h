// The page engines of the old browser plug-ins as the core sees them. LegacyBrowserEngine is the
// engine object BrowserManager keeps for one browser plug-in's engine GUID; each page it makes is
// a LegacyBrowser, the core's YzIBrowser over one old browser (YIBrowser) made by the plug-in's
// factory: it answers the core's property names and commands through the old browser and
// follows it through the host's event bridge, reporting "Browser.Changed" and
// "NavigationHistory.Changed" as "YzV2Browser". UI thread; the counts are atomic.
#pragma once

#include <string>

#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyTabModelInterfaces.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzITabModel.h"
#include "ombrixlib/YIBrowser.h"
#include "platform/com/object.h"

class V2DummyWidget;

class LegacyBrowser final : public tw::ComObject<LegacyBrowser, YzIBrowser> {
 public:
  LegacyBrowser();
  LegacyBrowser(const LegacyBrowser&) = delete;
  LegacyBrowser& operator=(const LegacyBrowser&) = delete;

  // Makes the old browser through the plug-in of the GUID text and its view under the hidden
  // window. E_FAIL (or the plug-in's QueryInterface failure) leaves the wrapper without an old
  // browser, which it then answers for.
  HRESULT Initialize(const std::u16string& pluginGuid, LPCWSTR start, YzIDictionary* parameters);

  // YzIBrowser. Texts come out as YzIString, flags and numbers as YzIVariant, objects as an
  // interface YzIVariant. Commands take the argument dictionary through *result.
  STDMETHODIMP GetBrowserId(YzIString** id) override;
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override;
  STDMETHODIMP SetProperty(LPCWSTR name, IUnknown* value) override;
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary* parameters, IUnknown** result) override;

  YIBrowser* OldBrowser() const { return old_; }

  // What the property and command tables reach; public for the tables only.
  struct Access;

 private:
  friend ComObject;
  friend struct Access;
  ~LegacyBrowser() override;

  // The old browser's window's current old browser (the one the tab shows), and the same under
  // the view id.
  ComPtr<YIBrowser> CurrentBrowser() const;
  ComPtr<YIBrowser> CurrentViewBrowser() const;
  // The object of the "v3-browser" value of the current browser, when it is a core browser.
  ComPtr<YzIBrowser> ForwardTarget(bool ownBrowserAtValueId) const;

  void FireBrowserChanged(const std::u16string& event, bool withTitle, bool withUri, const std::u16string& uri);
  void RefreshTitle();
  void SetUri(const std::u16string& uri);
  HRESULT UpdateHistory();
  void ApplyPendingValues();

  HRESULT OnWindowOrBrowserEvent(YzIEvent* event);
  HRESULT OnBrowserDestructor(YzIEvent* event);
  HRESULT OnTridentException(YzIEvent* event);

  YIBrowser* old_ = nullptr;  // the factory's reference
  tw::ComRef<EventSubscriptions> subscriptions_;
  std::u16string browserId_;
  std::u16string title_, uri_;
  std::u16string pendingTitle_, pendingUri_, pendingZoom_, pendingFontSize_, pendingSecurity_;
  std::u16string canGoBack_ = u"false", canGoForward_ = u"false";
  ComPtr<YzIArray> backHistory_, forwardHistory_;
  ComPtr<IUnknown> widget_;  // the V2DummyWidget of the old browser's view
};

class LegacyBrowserEngine final : public tw::ComObject<LegacyBrowserEngine, YzIBrowserEngine> {
 public:
  explicit LegacyBrowserEngine(std::u16string pluginGuid) : pluginGuid_(std::move(pluginGuid)) {}

  // E_INVALIDARG for a null start, E_POINTER for a null out; S_OK with the wrapper whatever its
  // initialisation gave.
  STDMETHODIMP CreateBrowser(LPCWSTR start, IUnknown* parameter, YzIBrowser** browser) override;
  // Only "downloading": whether the plug-in reports a download.
  STDMETHODIMP GetValue(LPCWSTR name, YzIVariant** value) override;
  STDMETHODIMP ReservedOperation(IUnknown*, IUnknown**) override { return E_INVALIDARG; }

 private:
  friend ComObject;
  ~LegacyBrowserEngine() override = default;
  const std::u16string pluginGuid_;
};
