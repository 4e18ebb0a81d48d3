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
#include "ombrixlib/YIBrowser.h"

class ChromiumLoaderModule final : public LegacyModule<YIBrowserFactory> {
 public:
  ChromiumLoaderModule();

  bool STDMETHODCALLTYPE InitializePlugin() override;
  bool STDMETHODCALLTYPE FinalizePlugin() override;
  bool STDMETHODCALLTYPE Reserved11() override { return true; }
  void STDMETHODCALLTYPE GetObjectIid(IID* iid) override;
  bool STDMETHODCALLTYPE CreateInstance(REFIID iid, void** object) override;
  int STDMETHODCALLTYPE Reserved14() override { return 0; }
  void STDMETHODCALLTYPE GetName(WCHAR** name) override;
  void STDMETHODCALLTYPE GetEngineGuid(WCHAR** guid) override;
  bool STDMETHODCALLTYPE IsAvailable() override { return true; }

  YzIBrowserEngine* Engine() const { return engine_.Get(); }

 private:
  ComPtr<YzIBrowserEngine> engine_;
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

  YzIBrowser* Page() const { return page_.Get(); }
  bool HasPendingValue(std::size_t index) const { return index < pending_.size() && pending_[index]; }

 private:
  ~ChromiumLegacyBrowser();
  HRESULT Command(const char16_t* command, YzIStringDictionary* parameters = nullptr);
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
};

// The legacy module table's factory of "chromiumloader.yx".
IUnknown* CreateChromiumLoaderModule();
