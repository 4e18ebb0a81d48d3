// The built-in legacy module "chromiumloader.yx": the old page-engine module of the Chromium
// engine. Its page objects (ChromiumLegacyBrowser) implement the old browser interface over one
// ChromiumBrowser each, which they drive through YzIBrowser. UI thread; the counts are atomic.
// The module holds the engine's YzIBrowserEngine between Initialize and Terminate; a page object
// holds its page, its container and the creation values set before Create.
#pragma once

#include <array>
#include <atomic>
#include <string>

#include "browser/NullBrowser.h"
#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"
#include "modules/LegacyModule.h"
#include "modules/event_manager/EventManagerModule.h"
#include "modules/resourcemanager/ResourceManagerModule.h"
#include "ombrixlib/YIBrowser.h"

// The event sinks an engine module and its page objects answer: they take part in the skin and
// resource events and handle every notification by doing nothing.
template <class Sink>
class AcceptingSink : public NullDispatch<Sink> {
 public:
  explicit AcceptingSink(IUnknown* owner) : owner_(owner) {}
  // A member part of its owner, so every IUnknown call is the owner's.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return owner_->QueryInterface(iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return owner_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return owner_->Release(); }

 private:
  IUnknown* owner_;
};

// The resource notifications, each taken and ignored; the module takes the skin event too, its
// page objects only the resource event.
class IgnoringResourceSink final : public AcceptingSink<YIResourceEventSink> {
 public:
  IgnoringResourceSink(IUnknown* owner, bool takesSkinEvent) : AcceptingSink(owner), takesSkinEvent_(takesSkinEvent) {}
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID eventId) override {
    return eventId == __uuidof(YIResourceEventSink) || (takesSkinEvent_ && eventId == __uuidof(YISkinEventSink));
  }
  bool STDMETHODCALLTYPE OnFontsReady(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE Notification2(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE Notification3(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE Notification4(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE Notification5(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE Notification6(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE Notification7(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE Notification8(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE OnImagesStale(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE Notification10(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE Notification11(UINT_PTR, UINT_PTR) override { return true; }

 private:
  const bool takesSkinEvent_;
};

class ChromiumLoaderModule final
    : public LegacyModule<ChromiumLoaderModule,
                          ModuleInterface<YIBrowserEngineSettings, __uuidof(YIBrowserFactory),
                                          tw::GuidFromText("D56B4748-4B32-4D5E-9BB8-699A3418149B"),
                                          tw::GuidFromText("01473AB3-0157-47F1-BB2A-06252CC95E8D")>> {
 public:
  ChromiumLoaderModule();

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;

  bool STDMETHODCALLTYPE InitializePlugin() override;
  bool STDMETHODCALLTYPE FinalizePlugin() override;
  bool STDMETHODCALLTYPE Reserved11() override { return true; }
  void STDMETHODCALLTYPE GetObjectIid(IID* iid) override;
  bool STDMETHODCALLTYPE CreateInstance(REFIID iid, void** object) override;
  int STDMETHODCALLTYPE Reserved14() override { return 0; }
  void STDMETHODCALLTYPE GetName(WCHAR** name) override;
  void STDMETHODCALLTYPE GetEngineGuid(WCHAR** guid) override;
  bool STDMETHODCALLTYPE IsAvailable() override { return true; }
  // The engine's settings table: the engine keeps its own settings, so these answer constants.
  bool STDMETHODCALLTYPE SetProxy(int, IUnknown*) override { return false; }
  void STDMETHODCALLTYPE GetProxy(int*, IUnknown**) override {}
  void STDMETHODCALLTYPE SetContentPermissions(DWORD) override {}
  DWORD STDMETHODCALLTYPE GetContentPermissions() override { return 0; }
  void STDMETHODCALLTYPE SetInheritSecurity(bool) override {}
  bool STDMETHODCALLTYPE GetInheritSecurity() override { return true; }
  void STDMETHODCALLTYPE SetBlockPopup(bool) override {}
  bool STDMETHODCALLTYPE EngineReserved25() override { return true; }
  bool STDMETHODCALLTYPE GetBlockPopup() override { return false; }
  void STDMETHODCALLTYPE EngineReserved27() override {}
  bool STDMETHODCALLTYPE EngineReserved28() override { return false; }
  void STDMETHODCALLTYPE SetBlockScriptError(bool) override {}
  bool STDMETHODCALLTYPE HasBlockScriptError() override { return false; }
  bool STDMETHODCALLTYPE GetBlockScriptError() override { return true; }
  void STDMETHODCALLTYPE SetBlockAllDialog(bool) override {}
  bool STDMETHODCALLTYPE HasBlockAllDialog() override { return false; }
  bool STDMETHODCALLTYPE GetBlockAllDialog() override { return false; }
  bool STDMETHODCALLTYPE AllowNextPopup() override { return false; }
  // The engine's "downloading" value as a truth value; false without an answer.
  bool STDMETHODCALLTYPE IsDownloadDialogOpen() override;
  bool STDMETHODCALLTYPE EngineReserved37() override { return true; }
  bool STDMETHODCALLTYPE EngineReserved38() override { return true; }

  YzIBrowserEngine* Engine() const { return engine_.Get(); }

 private:
  class SkinSink final : public AcceptingSink<YISkinEventSink> {
   public:
    using AcceptingSink::AcceptingSink;
    bool STDMETHODCALLTYPE IsEventEnabled(REFGUID eventId) override;
    bool STDMETHODCALLTYPE OnSkinChanged() override { return true; }
  };

  ComPtr<YzIBrowserEngine> engine_;
  SkinSink skinSink_{static_cast<YIPlugin*>(this)};
  IgnoringResourceSink resourceSink_{static_cast<YIPlugin*>(this), true};
};

class ChromiumLegacyBrowser final : public NullBrowser {
 public:
  // The names of the values kept for Create, in the order they join the creation options.
  static constexpr std::array<const char16_t*, 9> kPendingNames = {
      u"__back-history", u"__forward-history", u"uri", u"title", u"init-user-agent-id",
      u"security-id", u"from-last-session", u"private", u"frame-no"};

  explicit ChromiumLegacyBrowser(ChromiumLoaderModule* module);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override;

  HWND STDMETHODCALLTYPE CreateBlank(HWND parent) override;
  HWND STDMETHODCALLTYPE CreateView(HWND parent, const WCHAR* address, UINT_PTR, UINT_PTR, UINT_PTR) override;
  bool STDMETHODCALLTYPE Close() override;
  YIBrowserFactory* STDMETHODCALLTYPE GetFactory() override;
  void STDMETHODCALLTYPE Navigate(const WCHAR* address) override;
  void STDMETHODCALLTYPE NavigateWithPost(const WCHAR* address, const WCHAR*, const void*, DWORD) override;
  bool STDMETHODCALLTYPE CanNavigateWithPost() override { return true; }
  void STDMETHODCALLTYPE Refresh(bool) override { Command(u"Refresh"); }
  bool STDMETHODCALLTYPE CanRefresh() override { return true; }
  void STDMETHODCALLTYPE Stop() override { Command(u"Stop"); }
  bool STDMETHODCALLTYPE CanStop() override { return true; }
  void STDMETHODCALLTYPE GoHome() override;
  bool STDMETHODCALLTYPE CanGoHome() override { return true; }
  void STDMETHODCALLTYPE GoBack() override { Command(u"Back"); }
  bool STDMETHODCALLTYPE CanGoBack() override { return true; }
  void STDMETHODCALLTYPE GoForward() override { Command(u"Forward"); }
  bool STDMETHODCALLTYPE CanGoForward() override { return true; }
  void STDMETHODCALLTYPE ShowFind() override { Command(u"Find"); }
  bool STDMETHODCALLTYPE CanShowFind() override { return true; }
  void STDMETHODCALLTYPE ShowProperties() override { Command(u"Property"); }
  bool STDMETHODCALLTYPE CanShowProperties() override { return true; }
  void STDMETHODCALLTYPE PrintSetup() override { Command(u"PrintSetup"); }
  bool STDMETHODCALLTYPE CanPrintSetup() override { return true; }
  void STDMETHODCALLTYPE PrintPreview() override { Command(u"PrintPreview"); }
  bool STDMETHODCALLTYPE CanPrintPreview() override { return true; }
  void STDMETHODCALLTYPE Print() override { Command(u"Print"); }
  bool STDMETHODCALLTYPE CanPrint() override { return true; }
  void STDMETHODCALLTYPE Save() override { Command(u"Save"); }
  bool STDMETHODCALLTYPE CanSave() override { return true; }
  void STDMETHODCALLTYPE SaveAs() override { Command(u"SaveAs"); }
  bool STDMETHODCALLTYPE CanSaveAs() override { return true; }
  void STDMETHODCALLTYPE Undo() override { Command(u"Undo"); }
  bool STDMETHODCALLTYPE CanUndo() override { return true; }
  void STDMETHODCALLTYPE Cut() override { Command(u"Cut"); }
  bool STDMETHODCALLTYPE CanCut() override { return true; }
  void STDMETHODCALLTYPE Copy() override { Command(u"Copy"); }
  bool STDMETHODCALLTYPE CanCopy() override { return true; }
  void STDMETHODCALLTYPE Paste() override { Command(u"Paste"); }
  bool STDMETHODCALLTYPE CanPaste() override { return true; }
  void STDMETHODCALLTYPE SelectAll() override { Command(u"SelectAll"); }
  bool STDMETHODCALLTYPE CanSelectAll() override { return true; }
  void STDMETHODCALLTYPE SetFocus() override { Command(u"SetFocus"); }
  IUnknown* STDMETHODCALLTYPE GetWindow() override;
  void STDMETHODCALLTYPE SetWindow(IUnknown* window) override;
  void STDMETHODCALLTYPE GetLocationUrl(WCHAR** address) override;
  void STDMETHODCALLTYPE GetTitle(WCHAR** title) override;
  int STDMETHODCALLTYPE GetFeedCount() override;
  void STDMETHODCALLTYPE GetFeedUri(int index, WCHAR** address) override;
  void STDMETHODCALLTYPE GetFeedTitle(int index, WCHAR** title) override;
  void STDMETHODCALLTYPE GetEncodingName(WCHAR** name) override;
  int STDMETHODCALLTYPE GetSecurityFlags() override;
  int STDMETHODCALLTYPE GetSecurityStatus() override;
  bool STDMETHODCALLTYPE GetSecurityFlag() override { return true; }
  void STDMETHODCALLTYPE SetEncoding(const WCHAR* name, bool) override;
  void STDMETHODCALLTYPE GetEncoding(WCHAR** name) override;
  int STDMETHODCALLTYPE GetTextSize() override { return 2; }
  bool STDMETHODCALLTYPE CanWorkOffline() override { return true; }
  bool STDMETHODCALLTYPE CanSetEncoding() override { return true; }
  bool STDMETHODCALLTYPE CanSetTextSize() override { return true; }
  bool STDMETHODCALLTYPE CanViewSource() override { return true; }
  bool STDMETHODCALLTYPE SetUserStyleSheet(bool, const WCHAR*) override { return true; }
  void STDMETHODCALLTYPE GetWebBrowser(IDispatch** control) override {
    if (control) *control = nullptr;
  }
  // Opens the engine's plug-in page in a tab of the engine and brings that tab forward.
  void STDMETHODCALLTYPE ShowPluginList() override;
  void STDMETHODCALLTYPE ViewSource() override { Command(u"ViewSource"); }
  void STDMETHODCALLTYPE SetZoom(int percent, bool) override;
  int STDMETHODCALLTYPE GetZoom() override { return 100; }
  YIValue* STDMETHODCALLTYPE GetValue(const WCHAR* name) override;
  void STDMETHODCALLTYPE SetValue(const WCHAR* name, YIValue* value) override;
  HWND STDMETHODCALLTYPE GetWindowHandle() override;
  HRESULT STDMETHODCALLTYPE Focus() override;

  // The scroll part of the page object.
  class Scroll final : public NullDispatch<YIBrowserScroll> {
   public:
    explicit Scroll(ChromiumLegacyBrowser* owner) : owner_(owner) {}
    // A member part of the page object, so every IUnknown call is the owner's.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return owner_->QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return owner_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_->Release(); }
    bool STDMETHODCALLTYPE PageUp() override;
    bool STDMETHODCALLTYPE PageDown() override;
    bool STDMETHODCALLTYPE ScrollTop() override { return ScrollBy(0, -100000); }
    bool STDMETHODCALLTYPE ScrollBottom() override { return ScrollBy(0, 100000); }
    bool STDMETHODCALLTYPE ScrollLeft() override { return ScrollBy(-16, 0); }
    // Right is the mirror of left: 16 pixels the other way.
    bool STDMETHODCALLTYPE ScrollRight() override { return ScrollBy(16, 0); }
    bool STDMETHODCALLTYPE ScrollBy(int dx, int dy) override;
    bool STDMETHODCALLTYPE ScrollTo(int x, int y) override;

   private:
    int PageHeight() const;
    ChromiumLegacyBrowser* owner_;
  };

  // The history part: the page keeps its history itself, so old code sees none, and what it
  // hands over reaches the page as the history properties.
  class History final : public AcceptingSink<YIBrowserHistory> {
   public:
    explicit History(ChromiumLegacyBrowser* owner) : AcceptingSink(static_cast<YIBrowser*>(owner)), owner_(owner) {}
    int STDMETHODCALLTYPE GetBackCount() override { return 0; }
    void STDMETHODCALLTYPE GetBackEntry(int, WCHAR** title, WCHAR** address) override { EmptyEntry(title, address); }
    int STDMETHODCALLTYPE GetForwardCount() override { return 0; }
    void STDMETHODCALLTYPE GetForwardEntry(int, WCHAR** title, WCHAR** address) override { EmptyEntry(title, address); }
    bool STDMETHODCALLTYPE GoBackBy(int) override { return false; }
    bool STDMETHODCALLTYPE GoForwardBy(int) override { return false; }
    HRESULT STDMETHODCALLTYPE SetBackList(int, const WCHAR**, const WCHAR**) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetForwardList(int, const WCHAR**, const WCHAR**) override { return S_OK; }
    // Copies the other page's back and forward lists into this page.
    void STDMETHODCALLTYPE SetHistoryProvider(IUnknown* other) override;

   private:
    static void EmptyEntry(WCHAR** title, WCHAR** address);
    ChromiumLegacyBrowser* owner_;
  };

  // The find part: every search names its text, so the page searches it anew.
  class Find final : public AcceptingSink<YIBrowserFind> {
   public:
    explicit Find(ChromiumLegacyBrowser* owner) : AcceptingSink(static_cast<YIBrowser*>(owner)), owner_(owner) {}
    bool STDMETHODCALLTYPE FindFirstBool(const WCHAR* text) override { return FindNextBool(text); }
    bool STDMETHODCALLTYPE FindNextBool(const WCHAR* text) override { return Search(text, u"next"); }
    bool STDMETHODCALLTYPE FindPreviousBool(const WCHAR* text) override { return Search(text, u"previous"); }
    // Ends the search: the page's marks go.
    bool STDMETHODCALLTYPE CanFind() override;
    HRESULT STDMETHODCALLTYPE FindFirst(const WCHAR* text, bool* found) override;
    HRESULT STDMETHODCALLTYPE FindNext(const WCHAR* text, bool* found) override;
    HRESULT STDMETHODCALLTYPE FindPrevious(const WCHAR* text, bool* found) override;

   private:
    bool Search(const WCHAR* text, const char16_t* direction);
    ChromiumLegacyBrowser* owner_;
  };

  // The flag part: a text kept as a page property.
  class Flag final : public AcceptingSink<YIBrowserHighlight> {
   public:
    explicit Flag(ChromiumLegacyBrowser* owner) : AcceptingSink(static_cast<YIBrowser*>(owner)), owner_(owner) {}
    bool STDMETHODCALLTYPE IsHighlighted() override;
    bool STDMETHODCALLTYPE HighlightBool(const WCHAR* keywords) override;
    HRESULT STDMETHODCALLTYPE ResetHighlight() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Highlight(const WCHAR* keywords, bool* done) override;
    HRESULT STDMETHODCALLTYPE ClearHighlight() override;

   private:
    ChromiumLegacyBrowser* owner_;
  };


  // The drawing part: the engine draws its pages in its own process, so none is drawn here.
  class Capture final : public AcceptingSink<YIBrowserCapture> {
   public:
    using AcceptingSink::AcceptingSink;
    bool STDMETHODCALLTYPE DrawTo(HDC, const RECT*, int) override { return false; }
  };

  YzIBrowser* Page() const { return page_.Get(); }
  bool HasPendingValue(std::size_t index) const { return index < pending_.size() && pending_[index]; }

 private:
  ~ChromiumLegacyBrowser();
  HRESULT Command(const char16_t* command, YzIStringDictionary* parameters = nullptr);
  // The old plug-ins that watch page creation are told of the page and its address.
  void TellCreateSinks(const WCHAR* address);
  std::u16string PageText(const char16_t* name) const;
  void SetPageText(const char16_t* name, const std::u16string& text);
  // A number or flag (1 for true) of the page; 0 when it is missing.
  int PageNumber(const char16_t* name) const;
  ComPtr<YzIStringArray> PageStrings(const char16_t* name) const;

  std::atomic<ULONG> refs_{0};
  ChromiumLoaderModule* module_;
  ComPtr<YzIBrowser> page_;
  UnknownPtr container_;
  std::array<UnknownPtr, 9> pending_;
  Scroll scroll_{this};
  History history_{this};
  Find find_{this};
  Flag flag_{this};
  // The capability part: the page takes part in the resource events and ignores them.
  IgnoringResourceSink capability_{static_cast<YIBrowser*>(this), false};
  Capture capture_{static_cast<YIBrowser*>(this)};
};

// The legacy module table's factory of "chromiumloader.yx".
IUnknown* CreateChromiumLoaderModule();
