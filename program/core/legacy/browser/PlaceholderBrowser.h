// The "Dummy" browser factory and its PlaceholderBrowser: the old browser a tab's window holds
// before the tab is bound to a real engine. The browser shows nothing; it keeps the values set
// on it and the window it belongs to, and answers every other operation neutrally. UI thread;
// the counts are atomic.
#pragma once

#include "browser/NullBrowser.h"
#include "core_library/RefHolder.h"
#include "ombrixlib/YSetting.h"
#include "platform/com/object.h"

// Made by Make (a holder; null when memory runs out).
class DummyBrowserFactory final : public tw::ComObject<DummyBrowserFactory, NullDispatch<YIBrowserFactory>> {
 public:

  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override;
  int STDMETHODCALLTYPE GetPluginVersion() override { return 100; }
  bool STDMETHODCALLTYPE Reserved11() override { return true; }
  void STDMETHODCALLTYPE GetObjectIid(IID* iid) override;
  // Only the base id of YIBrowser makes a browser.
  bool STDMETHODCALLTYPE CreateInstance(REFIID iid, void** object) override;
  int STDMETHODCALLTYPE Reserved14() override { return 0; }
  void STDMETHODCALLTYPE GetName(WCHAR** name) override;
  void STDMETHODCALLTYPE GetEngineGuid(WCHAR** guid) override;
  bool STDMETHODCALLTYPE IsAvailable() override { return true; }

 private:
  friend ComObject;
  DummyBrowserFactory() = default;
  ~DummyBrowserFactory() override = default;
};

// The value id too: the window keeps the engine choice and the address in its values.
class PlaceholderBrowser final
    : public tw::ComObject<PlaceholderBrowser,
                           tw::AlsoAnswers<NullBrowser, kYIBrowserViewId, kYIBrowserValueId, kYIBrowserPageId>> {
 public:
  // Takes a reference of its factory.
  explicit PlaceholderBrowser(YIBrowserFactory* factory);

  YIBrowserFactory* STDMETHODCALLTYPE GetFactory() override;
  IUnknown* STDMETHODCALLTYPE GetWindow() override;
  void STDMETHODCALLTYPE SetWindow(IUnknown* window) override;
  // "http://" and the text of the value "uri".
  void STDMETHODCALLTYPE GetLocationUrl(WCHAR** address) override;
  void STDMETHODCALLTYPE GetTitle(WCHAR** title) override;
  void STDMETHODCALLTYPE GetFeedUri(int, WCHAR** address) override;
  void STDMETHODCALLTYPE GetFeedTitle(int, WCHAR** title) override;
  void STDMETHODCALLTYPE GetEncodingName(WCHAR** name) override;
  void STDMETHODCALLTYPE GetEncoding(WCHAR** name) override;
  bool STDMETHODCALLTYPE GetSelectedText(WCHAR** text) override;
  bool STDMETHODCALLTYPE GetSelectedSource(WCHAR** markup) override;
  YIValue* STDMETHODCALLTYPE GetValue(const WCHAR* name) override { return values_.GetProperty(name); }
  void STDMETHODCALLTYPE SetValue(const WCHAR* name, YIValue* value) override { values_.SetProperty(name, value); }

 private:
  ~PlaceholderBrowser() override;
  ComPtr<YIBrowserFactory> factory_;
  YPropertyData values_;
  ComPtr<IUnknown> window_;
  // A tab window owns its placeholder and detaches itself before it goes, so the placeholder
  // keeps it without a reference: one back would keep both alive for ever.
  IUnknown* tabWindow_ = nullptr;
};
