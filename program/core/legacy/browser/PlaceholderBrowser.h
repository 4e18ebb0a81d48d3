// The "Dummy" browser factory and its PlaceholderBrowser: the old browser a tab's window holds
// before the tab is bound to a real engine. The browser shows nothing; it keeps the values set
// on it and the window it belongs to, and answers every other operation neutrally. UI thread;
// the counts are atomic.
#pragma once

#include <atomic>

#include "browser/NullBrowser.h"
#include "core_library/RefHolder.h"
#include "ombrixlib/YSetting.h"

class DummyBrowserFactory final : public NullDispatch<YIBrowserFactory> {
 public:
  // A new factory with one reference; null when memory runs out.
  static DummyBrowserFactory* Create();

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override;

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
  DummyBrowserFactory() = default;
  virtual ~DummyBrowserFactory() = default;
  std::atomic<ULONG> refs_{1};
};

class PlaceholderBrowser final : public NullBrowser {
 public:
  // Takes a reference of its factory.
  explicit PlaceholderBrowser(YIBrowserFactory* factory);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override;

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
  virtual ~PlaceholderBrowser();
  std::atomic<ULONG> refs_{1};
  ComPtr<YIBrowserFactory> factory_;
  YPropertyData values_;
  ComPtr<IUnknown> window_;
  // A tab window owns its placeholder and detaches itself before it goes, so the placeholder
  // keeps it without a reference: one back would keep both alive for ever.
  IUnknown* tabWindow_ = nullptr;
};
