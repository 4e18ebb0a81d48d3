// Popup frames: pages shown outside the tab strip, each in a plain top-level window of the class
// "PopupFrame" with a one-line address bar over a page host into which the Chromium engine's
// window is placed. PopupFrameManager (the built-in plug-in "PopupFrameManager") numbers the
// frames from 10, keeps them in a table, routes the engine's and the pages' events to them,
// remembers where the next one opens and closes each one from a task of its own. Every frame has
// a tab of its own, outside every group. UI thread only; the manager owns its frames, a frame
// its window, its address bar and its tab reference.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "NavigationSupport.h"
#include "core_library/YzIPopupFrameManager.h"
#include "core_library/YzWindow.h"

namespace toolbar {

class PopupFrameManager;

// Whether the typed text is loaded as an address (else it is searched), and whether it names a
// known scheme, a drive or a UNC path. Both compare case-sensitively.
bool IsAddressLike(const std::u16string& text);
bool HasKnownScheme(const std::u16string& text);

inline constexpr UINT kEnterAddressMessage = WM_APP + 1;
inline constexpr UINT kFocusPageMessage = WM_APP + 2;

// The bar at the top of a frame: one EDIT control that shows the frame's address.
class PopupFrameAddressBar final : public YzWindow {
 public:
  static ComPtr<PopupFrameAddressBar> Make();
  bool CreateBar(HWND frame, const RECT& rect);
  HWND Edit() const { return edit_; }
  // Puts the text into the edit without a suggestion update; `remember` makes it the address
  // Escape restores.
  void SetAddressText(const std::u16string& text, bool remember);
  const std::u16string& RememberedAddress() const { return remembered_; }
  std::u16string EditText() const;
  // The edit's own handling of Enter and Escape (posted to the frame).
  void OnEditChar(WPARAM character);

 private:
  PopupFrameAddressBar() = default;
  ~PopupFrameAddressBar() override;
  void Layout();

  HWND edit_ = nullptr;
  WNDPROC editProc_ = nullptr;
  HFONT font_ = nullptr;
  int lineHeight_ = 10;
  bool suppressSuggestions_ = false;
  std::u16string remembered_;
};

class PopupFrame final : public YzWindow {
 public:
  static ComPtr<PopupFrame> Make(PopupFrameManager* owner, int frameNo);
  void InitFromTab(YzITab* source);
  void InitFromUri(const std::u16string& uri);
  // Opens the window cascaded from the anchor, at the remembered rectangle, or over most of the
  // main window's page area; E_FAIL without a tab, E_POINTER without any of them.
  HRESULT CreateFrame(HWND anchor, const RECT& remembered);
  void AttachEngineWindow(HWND engine);
  void DetachEngineWindow();
  void OnPageChanged(YzIEvent* event);
  void MoveLinkToMainWindow(const std::u16string& tabId, const std::u16string& uri);
  void OnEnterAddress();
  // The page's favicon as the window's small icon.
  void UpdateIcon(const std::u16string& uri);
  // The caption's menu: always on top, open in a tab, close.
  void ShowCaptionMenu(POINT screen);
  // Forgets the tab without closing its browser: the tab model is deleting both.
  void ForgetTab() { tab_.Reset(); }

  int FrameNo() const { return frameNo_; }
  YzITab* Tab() const { return tab_.Get(); }
  HWND EngineWindow() const { return engine_; }
  PopupFrameAddressBar* AddressBar() const { return bar_.Get(); }

 private:
  PopupFrame(PopupFrameManager* owner, int frameNo) : owner_(owner), frameNo_(frameNo) {}
  ~PopupFrame() override;
  void AddHandlers();
  void LayoutChildren();
  void SendToBrowser(const char16_t* command);
  void NewOwnTab();

  PopupFrameManager* owner_;
  int frameNo_;
  HWND engine_ = nullptr;
  HWND pageHost_ = nullptr;
  ComPtr<PopupFrameAddressBar> bar_;
  ComPtr<YzITab> tab_;
  std::u16string iconPath_;
  HICON icon_ = nullptr;
};

class PopupFrameManager final : public tw::ComObject<PopupFrameManager, YzIPopupFrameManager, YzIPlugin> {
 public:
  static ComPtr<PopupFrameManager> Create();
  STDMETHODIMP CreateFromTab(YzITab* source) override;
  STDMETHODIMP CreateFromUri(LPCWSTR uri) override;
  STDMETHODIMP GetFrameCount(INT* count) override;
  STDMETHODIMP GetFrameWindowAt(UINT index, HWND* window) override;
  STDMETHODIMP GetFrameNoOfWindow(HWND window, INT* frameNo) override;
  STDMETHODIMP GetFrameTab(INT frameNo, YzITab** tab) override;
  STDMETHODIMP GetFrameNumbers(YzIArray** frameNumbers) override;
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  // Closes the frame 100 ms from now; a second close of the same frame before then replaces the
  // first, a close of another frame does not.
  void ClosePopupFrameLater(int frameNo);
  void SetRememberedRect(const RECT& rect) { remembered_ = rect; }
  const RECT& RememberedRect() const { return remembered_; }
  // Reads the remembered rectangle, dropped when a corner lies off the work area.
  void LoadFrameRect();
  void SaveFrameRect();
  PopupFrame* Frame(int frameNo) const;

 private:
  friend ComObject;
  PopupFrameManager();
  ~PopupFrameManager() override;
  void Subscribe();
  int NextFrameNumber();
  HRESULT Open(const std::function<void(PopupFrame&)>& init);
  HRESULT GiveBrowser(PopupFrame& frame);
  void CloseFrame(int frameNo, bool keepRect);
  void CloseAll(bool keepFrontRect);
  void OnFrameEvent(const std::u16string& name, YzIEvent* event);

  ComPtr<EventSubscriptions> subscriptions_;
  std::map<int, ComPtr<PopupFrame>> frames_;
  int counter_ = 10;
  RECT remembered_{};
};

}  // namespace toolbar

IUnknown* CreatePopupFrameManager();
