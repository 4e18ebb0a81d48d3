// LegacyWindow: the old-interface window of one tab. It holds the tab's current old browser (the
// host's placeholder until the tab is bound to an engine, then the old browser of the tab's
// engine browser), follows the tab when its page view is replaced and switches the tab's engine
// on request. The tab controller keeps it through the one reference its creation gives and ends
// it when the tab goes (EndForGood), which lets go of the browsers that hold it. Every live window
// is in a process-wide set, so that an uncounted opener is used only while it lives. UI thread;
// the set has its own lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "base/LegacyHelpers.h"
#include "base/LegacyTabModelInterfaces.h"
#include "core_library/EventSubscriptions.h"
#include "ombrixlib/YIBrowser.h"
#include "platform/com/object.h"

class LegacyHost;

class LegacyWindow final : public NullDispatch<YIWindow>, public YzIEndableBrowserObject {
 public:
  // A new window for the host in a holder of the caller's one reference; null when memory runs
  // out.
  static tw::ComRef<LegacyWindow> Create(LegacyHost* host);

  // A count of its own: browsers that take and drop the window while it ends must not delete it twice.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // YIWindow
  YIBrowser* STDMETHODCALLTYPE GetBrowser() override;
  bool STDMETHODCALLTYPE ChangeBrowser(const WCHAR* engineGuid) override;
  bool STDMETHODCALLTYPE IsReady() override { return true; }
  HWND STDMETHODCALLTYPE GetWindowHandle() override;
  BOOL STDMETHODCALLTYPE GetRect(RECT* rect) override;
  void STDMETHODCALLTYPE GetTitle(WCHAR** title) override;
  void STDMETHODCALLTYPE SetTitle(const WCHAR* title) override;
  // The opener while it lives, else null.
  IUnknown* STDMETHODCALLTYPE GetParent() override;
  void STDMETHODCALLTYPE SetParent(IUnknown* parent) override { parent_ = parent; }
  BYTE STDMETHODCALLTYPE GetUserFlag() override { return userFlag_; }
  void STDMETHODCALLTYPE SetUserFlag(BYTE value) override { userFlag_ = value; }

  // YzIEndableBrowserObject: drops the listeners, lets the old browser go and releases the
  // engine browser; the window answers as an empty one afterwards.
  STDMETHODIMP EndForGood() override;

  // Asks the engine-choice and navigation sinks and takes the placeholder browser; true.
  bool Initialize();

  bool HoldsPlaceholder() const { return placeholder_ != 0; }
  const std::u16string& EngineGuid() const { return engineGuid_; }
  // The number of live windows, and whether the object is one of them.
  static std::size_t LiveCount();
  static bool IsLive(const void* window);

 private:
  explicit LegacyWindow(LegacyHost* host);
  virtual ~LegacyWindow();

  void SetOldBrowser(YIBrowser* browser, bool owned);
  void LetOldBrowserGo();
  void BuildBrowserOptions(YzIDictionary* options);
  // A new page view of the engine with this tab's options, or null.
  ComPtr<YzIBrowser> OpenEngineBrowser(YzIBrowserManager* manager, const std::u16string& guid);
  void NotifyBrowserChanged(YIBrowser* browser);
  bool BindPlaceholderToEngine(YzIBrowserManager* manager, YzIBrowserList* list, const std::u16string& guid,
                               const std::u16string& address);
  bool SwitchEngine(YzIBrowserManager* manager, YzIBrowserList* list, const std::u16string& guid,
                    const std::u16string& address);
  HRESULT OnTabChanged(YzIEvent* event);
  HRESULT OnBrowserDestructor(YzIEvent* event);

  std::atomic<ULONG> refs_{0};
  bool destroying_ = false;
  LegacyHost* const host_;  // not counted
  BYTE busy_ = 0;
  BYTE placeholder_ = 1;
  YIBrowser* old_ = nullptr;
  bool ownsOld_ = false;  // a reference is held on old_
  ComPtr<YzIBrowser> engineBrowser_;
  HWND browserWindow_ = nullptr;
  std::u16string title_;
  BYTE userFlag_ = 0;
  IUnknown* parent_ = nullptr;  // not counted
  std::u16string engineGuid_ = u"auto";
  std::u16string address_ = u"about:blank";
  tw::ComRef<EventSubscriptions> subscriptions_;
};
