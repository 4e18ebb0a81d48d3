// The WebBrowser control: the automation object, its event connection point, its three windows
// and its loader. Pages are fetched and parsed on worker threads; everything else, including
// every event, happens on the thread that attached the control (the window's thread). Results
// of the workers come back through the server window's queue, so that a page whose load was
// stopped or replaced is dropped there.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/object.h"
#include "platform/web.h"
#include "web/WebDocument.h"
#include "web/WebDocumentContainer.h"
#include "web/WebFetch.h"
#include "web/WebScriptless.h"
#include "web/WebOwnerThread.h"
#include "web/WebSelection.h"

namespace tw::web {

class WebFormControl;

// The id by which the area recognises its own control behind an IWebBrowser2.
inline constexpr IID kWebBrowserControlId = tw::GuidFromText("6C1D9F42-7A0B-4E55-9D3E-2B8F61A0C7E4");

class WebEventPoint final : public tw::ComObject<WebEventPoint, IConnectionPoint> {
 public:
  explicit WebEventPoint(IConnectionPointContainer* owner) : owner_(owner) {}
  ~WebEventPoint() override;
  STDMETHOD(GetConnectionInterface)(IID* iid) override;
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) override;
  STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) override;
  STDMETHOD(Unadvise)(DWORD cookie) override;
  STDMETHOD(EnumConnections)(IEnumConnections** connections) override;
  // Calls every sink; `args` are in DISPPARAMS order (the last argument first).
  void Fire(DISPID id, std::vector<VARIANTARG>& args);
  void Disconnect() { owner_ = nullptr; }

 private:
  IConnectionPointContainer* owner_;
  const WebOwnerThread ownerThread_;
  std::map<DWORD, IDispatch*> sinks_;
  DWORD nextCookie_ = 1;
};

// What the workers hand back.
struct LoadedPage {
  int worker = 0;
  int generation = 0;
  std::string url;
  FetchResult fetch;
  bool download = false;  // a file to save, not a page to show
  bool standardsMode = false;
  std::shared_ptr<WebDocumentContainer> container;
  litehtml::document::ptr document;
};
struct LoadedImage {
  int worker = 0;
  int generation = 0;
  std::string url;
  gdi::DecodedImage image;
};
struct WorkerInbox {
  std::mutex lock;
  HWND window = nullptr;
  std::deque<LoadedPage> pages;
  std::deque<LoadedImage> images;
};

class WebBrowserControl final
    : public tw::ComObject<WebBrowserControl,
                           tw::AlsoAnswers<Scriptless<IWebBrowser2>, tw::kInterfaceId<IWebBrowserApp>, tw::kInterfaceId<IWebBrowser>,
                                           tw::kInterfaceId<IDispatch>, kWebBrowserControlId,
                                           tw::kInterfaceId<IAgileObject>>,
                           IConnectionPointContainer, IServiceProvider> {
 public:
  WebBrowserControl();
  ~WebBrowserControl() override;
  // The control's end takes its windows and loader with it: on its own thread.
  STDMETHOD_(ULONG, Release)() override { return ReleaseOnOwnerThread(this, ownerThread_, DropReference()); }
  const WebOwnerThread& OwnerThread() const { return ownerThread_; }
  // The page's find (FindWebBrowserText): selects the hit and brings it to the middle.
  HRESULT FindText(const std::u16string& text, bool forward, std::u16string* bookmark);
  // The page's picture for DrawWebBrowser.
  HRESULT DrawInto(HDC dc, const RECT& bounds);

  HRESULT Attach(HWND parent, const RECT& bounds, IDispatch* ambient);
  IDispatch* Ambient() const { return ambient_.Get(); }
  void SetFormHook(FormHook hook) { formHook_ = std::move(hook); }
  // The form control that has the keyboard inside the page; null for none (WebBrowserForms.cpp).
  litehtml::element::ptr FocusedElement() const;
  // IHTMLElement::click: what the user's click on the element does to a form control, and its
  // "onclick" handler to the form hook.
  void ClickElement(const litehtml::element::ptr& element);
  const litehtml::document::ptr& Document() const { return document_; }
  void RepaintPage();
  void SetBounds(const RECT& bounds);
  HWND server() const { return server_; }
  // Caret browsing, a switch of the control's that its documents' command targets turn.
  bool CaretBrowsing() const { return caretBrowsing_; }
  void ToggleCaretBrowsing() { caretBrowsing_ = !caretBrowsing_; }
  int ScrollX() const { return scrollX_; }
  int ScrollY() const { return scrollY_; }
  SIZE ClientSize() const;
  // Scrolls the page to the point, kept within the page as it is laid out.
  void ScrollTo(int x, int y);
  LRESULT ServerMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // What the page's document asks of the control that shows it.
  void DocumentTitleChanged(const std::string& title);
  void DocumentContentChanged() { Relayout(); }
  std::u16string SelectedText() const { return selection_.Empty() ? std::u16string() : selection_.Text(); }
  std::u16string SelectedMarkup() const { return selection_.Markup(); }
  HRESULT NavigateFromDocument(const std::string& url) { return NavigateTo(url, -1); }
  // The page of this UTF-8 markup in place of the current one, at the current address (a load
  // on its way is dropped), as the document's stream load asks.
  HRESULT ShowMarkup(const std::string& html);
  // The OLECMDF_ state of a command of the control, as its command target answers it.
  DWORD CommandState(ULONG command) const;
  // What the page's window.open and window.close ask of the host (WebBrowserScriptWindows.cpp).
  void ScriptOpensWindow(const std::string& url) { FireNewWindow(url); }
  void ScriptClosesWindow();

  // The travel log (WebTravelLog.cpp): every page shown, oldest first, and the current one.
  struct HistoryEntry {
    unsigned id = 0;  // names the entry while others are added around it
    std::string url;
    std::string title;
  };
  const std::vector<HistoryEntry>& History() const { return history_; }
  int HistoryIndex() const { return historyIndex_; }
  // Adds an entry before or after the one with `relativeId` (the current one for 0); the id of
  // the new entry, 0 when `relativeId` names none.
  unsigned InsertHistoryEntry(std::string url, std::string title, unsigned relativeId, bool before);
  // Opens the page of the entry with `id`, as going back or forward to it does.
  HRESULT TravelToHistoryEntry(unsigned id);

  // IWebBrowser
  STDMETHOD(GoBack)() override;
  STDMETHOD(GoForward)() override;
  STDMETHOD(GoHome)() override;
  STDMETHOD(GoSearch)() override;
  STDMETHOD(Navigate)(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData, VARIANT* headers) override;
  STDMETHOD(Refresh)() override;
  STDMETHOD(Refresh2)(VARIANT* level) override;
  STDMETHOD(Stop)() override;
  STDMETHOD(get_Application)(IDispatch** application) override;
  STDMETHOD(get_Parent)(IDispatch** parent) override;
  STDMETHOD(get_Container)(IDispatch** container) override;
  STDMETHOD(get_Document)(IDispatch** document) override;
  STDMETHOD(get_TopLevelContainer)(VARIANT_BOOL* topLevel) override;
  STDMETHOD(get_Type)(BSTR* type) override;
  STDMETHOD(get_Left)(LONG* left) override;
  STDMETHOD(put_Left)(LONG left) override;
  STDMETHOD(get_Top)(LONG* top) override;
  STDMETHOD(put_Top)(LONG top) override;
  STDMETHOD(get_Width)(LONG* width) override;
  STDMETHOD(put_Width)(LONG width) override;
  STDMETHOD(get_Height)(LONG* height) override;
  STDMETHOD(put_Height)(LONG height) override;
  STDMETHOD(get_LocationName)(BSTR* name) override;
  STDMETHOD(get_LocationURL)(BSTR* url) override;
  STDMETHOD(get_Busy)(VARIANT_BOOL* busy) override;
  // IWebBrowserApp
  STDMETHOD(Quit)() override;
  STDMETHOD(ClientToWindow)(int* width, int* height) override;
  STDMETHOD(PutProperty)(BSTR name, VARIANT value) override;
  STDMETHOD(GetProperty)(BSTR name, VARIANT* value) override;
  STDMETHOD(get_Name)(BSTR* name) override;
  STDMETHOD(get_HWND)(SHANDLE_PTR* window) override;
  STDMETHOD(get_FullName)(BSTR* fullName) override;
  STDMETHOD(get_Path)(BSTR* path) override;
  STDMETHOD(get_Visible)(VARIANT_BOOL* visible) override;
  STDMETHOD(put_Visible)(VARIANT_BOOL visible) override;
  STDMETHOD(get_StatusBar)(VARIANT_BOOL* statusBar) override;
  STDMETHOD(put_StatusBar)(VARIANT_BOOL statusBar) override;
  STDMETHOD(get_StatusText)(BSTR* text) override;
  STDMETHOD(put_StatusText)(BSTR text) override;
  STDMETHOD(get_ToolBar)(int* toolBar) override;
  STDMETHOD(put_ToolBar)(int toolBar) override;
  STDMETHOD(get_MenuBar)(VARIANT_BOOL* menuBar) override;
  STDMETHOD(put_MenuBar)(VARIANT_BOOL menuBar) override;
  STDMETHOD(get_FullScreen)(VARIANT_BOOL* fullScreen) override;
  STDMETHOD(put_FullScreen)(VARIANT_BOOL fullScreen) override;
  // IWebBrowser2
  STDMETHOD(Navigate2)(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                       VARIANT* headers) override;
  STDMETHOD(QueryStatusWB)(OLECMDID command, OLECMDF* status) override;
  STDMETHOD(ExecWB)(OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT* out) override;
  // OLECMDID_OPTICAL_ZOOM: a VT_I4 `in` of 10 to 1000 sets it; `out` gets it as VT_I4.
  HRESULT OpticalZoom(VARIANT* in, VARIANT* out);
  // OLECMDID_ZOOM: a VT_I4 `in` of one of the text size steps sets it; `out` gets it as VT_I4.
  // OLECMDID_GETZOOMRANGE: `out` gets the lowest step in its low word, the highest in its high.
  static constexpr LONG kFontZoomLowest = 0, kFontZoomHighest = 4;
  HRESULT FontZoom(VARIANT* in, VARIANT* out);
  HRESULT FontZoomRange(VARIANT* out);
  STDMETHOD(ShowBrowserBar)(VARIANT* clsid, VARIANT* show, VARIANT* size) override;
  STDMETHOD(get_ReadyState)(READYSTATE* state) override;
  STDMETHOD(get_Offline)(VARIANT_BOOL* offline) override;
  STDMETHOD(put_Offline)(VARIANT_BOOL offline) override;
  STDMETHOD(get_Silent)(VARIANT_BOOL* silent) override;
  STDMETHOD(put_Silent)(VARIANT_BOOL silent) override;
  STDMETHOD(get_RegisterAsBrowser)(VARIANT_BOOL* registered) override;
  STDMETHOD(put_RegisterAsBrowser)(VARIANT_BOOL registered) override;
  STDMETHOD(get_RegisterAsDropTarget)(VARIANT_BOOL* registered) override;
  STDMETHOD(put_RegisterAsDropTarget)(VARIANT_BOOL registered) override;
  STDMETHOD(get_TheaterMode)(VARIANT_BOOL* theaterMode) override;
  STDMETHOD(put_TheaterMode)(VARIANT_BOOL theaterMode) override;
  STDMETHOD(get_AddressBar)(VARIANT_BOOL* addressBar) override;
  STDMETHOD(put_AddressBar)(VARIANT_BOOL addressBar) override;
  STDMETHOD(get_Resizable)(VARIANT_BOOL* resizable) override;
  STDMETHOD(put_Resizable)(VARIANT_BOOL resizable) override;
  // IConnectionPointContainer
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** points) override;
  STDMETHOD(FindConnectionPoint)(REFIID iid, IConnectionPoint** point) override;
  // IServiceProvider: the travel log (SID_STravelLogCursor).
  STDMETHOD(QueryService)(REFGUID service, REFIID riid, void** object) override;

 private:
  // Navigation (WebBrowserNavigation.cpp).
  // `send` carries the body (a POST) and headers of a navigation the host asked for.
  HRESULT NavigateTo(const std::string& url, int travelIndex, const FetchSend& send = {});
  bool FireBeforeNavigate(const std::string& url, const FetchSend& send);
  void StartLoad(const std::string& url, const FetchSend& send);
  void StartImage(const std::string& url);
  void DrainInbox();
  void CommitPage(LoadedPage page);
  void FailPage(const LoadedPage& page);
  void OfferDownload(LoadedPage page);
  void ImageArrived(LoadedImage image);
  void FinishIfComplete();
  void AnchorClicked(const std::string& url, const std::string& target);
  void FireNewWindow(const std::string& url);
  void FireText(DISPID id, const std::string& text);
  void FireUrl(DISPID id, const std::string& url);
  void FireCommandStates();
  void FireProgress(LONG progress, LONG progressMax);
  bool ImagesAllowed();
  void JoinWorkers();
  void JoinWorker(int worker);
  void StartWantedImages();
  // The windows (WebBrowserWindows.cpp).
  void Relayout();
  void Paint();
  void DrawPage(HDC dc, POINT origin, const RECT& area);
  void ScrollTo(int y) { ScrollTo(scrollX_, y); }
  // The page's element handlers of a left-button release at the point (client coordinates).
  void FireMouseUp(int x, int y);
  // The form controls (WebBrowserForms.cpp). A click at the point (client coordinates): true
  // when a control or an element's handler took it, so that no link under it is followed.
  bool ClickFormControl(int x, int y);
  bool ClickControl(const std::shared_ptr<WebFormControl>& control, int pageX);
  bool ClickHandlerOf(litehtml::element::ptr element);
  // The notices of a control's change; false when a handler showed another page.
  bool FireFormEvent(WebFormControl& control, const char* kind, const char* attribute);
  bool FireBoxClicked(WebFormControl& control);
  // The focus moved to the control (null: nowhere); false when a handler showed another page.
  bool FocusControl(const std::shared_ptr<WebFormControl>& control);
  bool MoveFocus(bool backward);
  bool FormKeyDown(WPARAM key);
  // Alt and a letter or digit: the element whose accesskey it is takes the focus (a box also
  // turns over, another element with a click handler is clicked). True when one has it.
  bool AccessKey(WPARAM key);
  bool FormCharacter(WPARAM character);
  bool HasFocusableControls() const;
  void ChooseFromMenu(WebFormControl& control);
  int ClientHeight() const;
  bool HostTakesKey(UINT message, WPARAM wParam, LPARAM lParam);
  void ScrollRequest(WORD request);
  bool KeyDown(WPARAM key);
  void Mouse(UINT message, WPARAM wParam, LPARAM lParam);
  void SelectAll();
  void HoverStatus(int x, int y, int clientX, int clientY);
  bool CopySelection();
  // The context menu (WebContextMenu.cpp).
  void ContextMenu(int clientX, int clientY);
  int ContextKindAt(int x, int y, int clientX, int clientY);
  bool HostShowsContextMenu(DWORD kind, POINT screen, IHTMLElement* element);
  void Command(UINT id);

  const WebOwnerThread ownerThread_;
  ComRef<WebEventPoint> events_;
  ComRef<IDispatch> ambient_;
  HWND embedding_ = nullptr;
  HWND view_ = nullptr;
  HWND server_ = nullptr;
  HINTERNET session_ = nullptr;
  std::shared_ptr<WorkerInbox> inbox_;
  std::map<int, std::thread> workers_;  // joined as their results are taken
  int nextWorker_ = 1;
  int generation_ = 0;
  int pendingTravel_ = -1;  // the history index the load in progress goes to, -1 for a new entry
  std::shared_ptr<WebDocumentContainer> container_;
  litehtml::document::ptr document_;
  ComRef<WebDocument> htmlDocument_;
  FormHook formHook_;
  std::shared_ptr<WebFormControl> focused_;
  std::string location_;
  std::string locationName_;
  std::string statusText_;
  std::vector<HistoryEntry> history_;
  int historyIndex_ = -1;
  unsigned nextHistoryId_ = 1;
  READYSTATE readyState_ = READYSTATE_UNINITIALIZED;
  bool busy_ = false;
  // The optical zoom in percent that ExecWB sets and answers; the page is laid out and drawn at
  // 100 whatever it says.
  int opticalZoom_ = 100;
  // The text size step that ExecWB sets and answers (2, the middle one, at first); like the
  // optical zoom, the page is laid out at the middle step whatever it says.
  LONG fontZoom_ = 2;
  bool silent_ = false;
  bool documentCompleteDue_ = false;
  int scrollX_ = 0;
  bool caretBrowsing_ = false;
  int scrollY_ = 0;
  WebSelection selection_;
  bool selecting_ = false;
  // The link and picture of the last right click, for the commands of its menu.
  std::string contextLink_;
  std::string contextImage_;
};

WebBrowserControl* ControlOf(IWebBrowser2* browser);

}  // namespace tw::web
