// One popup frame: its window, its tab, its engine window and its page changes (see
// PopupFrame.h).
#include "PopupFrame.h"

#include "EngineProcessHost.h"
#include "TabModelSupport.h"
#include "core_library/DibImage.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueFunctions.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzIUriHistoryManager.h"

namespace toolbar {
namespace {

// Carries one popup frame from its tab to its closing. InitFromTab or InitFromUri first gives the
// frame a tab, CreateFrame then opens the window with the address bar above the page host, and
// AttachEngineWindow moves the engine's window into that host. From then on window messages, typed
// addresses and page events arrive through the handlers of AddHandlers, OnEnterAddress and
// OnPageChanged. tab_, engine_ and bar_ are shared by all of these and can still be null when a
// message comes in. On closing, the engine's window has to leave before the frame's window is
// destroyed.
constexpr char16_t kChromiumGuid[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";
// SearchManager's id for a search with the engine the user chose as default.
constexpr char16_t kDefaultEngineSearch[] = u"{59C21CFA-639D-47DE-9642-E6EA065A4E2B}";

// Yields an empty pointer for a null tab or a failed read, so callers can treat a missing property
// like an absent list.
UnknownPtr TabValue(YzITab* tab, const char16_t* key) {
  ComPtr<YzIVariant> value;
  if (!tab || FAILED(tab->GetProperty(key, value.Put()))) return {};
  return UnknownPtr(value.Get());
}

}  // namespace

ComPtr<PopupFrame> PopupFrame::Make(PopupFrameManager* owner, int frameNo) {
  return ComPtr<PopupFrame>::Adopt(new PopupFrame(owner, frameNo));
}

PopupFrame::~PopupFrame() {
  // The window goes while the members still exist: the WM_DESTROY handler reaches tab_ through its
  // captured this.
  if (Window()) Destroy();
  if (icon_) DestroyIcon(icon_);
}

void PopupFrame::UpdateIcon(const std::u16string& uri) {
  auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  StringPtr path;
  if (!favicons || FAILED(favicons->GetPageFaviconPath(uri.c_str(), path.Put()))) return;
  const std::u16string file = tab::TextOf(path.Get());
  // The file path is the key: two pages of one site that share a favicon file keep the loaded
  // icon, and the window gets no new message.
  if (file == iconPath_) return;
  iconPath_ = file;
  if (icon_) DestroyIcon(icon_);
  icon_ = static_cast<HICON>(LoadImageW(nullptr, file.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  if (!icon_) {
    // A PNG favicon is no icon file: the picture becomes one.
    DibImage picture;
    if (SUCCEEDED(picture.LoadFileDirect(file.c_str())))
      if (HBITMAP colour = picture.CopyToBitmap()) {
        ICONINFO info{TRUE, 0, 0, colour, colour};
        // CreateIconIndirect copies the bitmaps it is given, so the colour bitmap is still ours
        // and is deleted right after.
        icon_ = CreateIconIndirect(&info);
        DeleteObject(colour);
      }
  }
  if (Window()) SendMessageW(Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
}

void PopupFrame::ShowCaptionMenu(POINT screen) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // Read before the menu opens, as it decides both the check mark and which way command 101
  // switches.
  const bool topmost = (GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  AppendMenuW(menu, MF_STRING | (topmost ? MF_CHECKED : 0), 101, TranslateText(u"常に最前面", "PopupFrame", 0));
  AppendMenuW(menu, MF_STRING, 102, TranslateText(u"タブで開く", "PopupFrame", 0));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, 103, TranslateText(u"閉じる", "PopupFrame", 0));
  // With TPM_RETURNCMD the choice comes back as the return value instead of a WM_COMMAND; 0 means
  // the menu was dismissed, and then no branch below applies.
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, Window(), nullptr));
  DestroyMenu(menu);
  if (chosen == 101) {
    // SWP_NOMOVE and SWP_NOSIZE make the four zeros meaningless, so just the z-order band changes.
    SetWindowPos(Window(), topmost ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else if (chosen == 102) {
    if (auto controller = TabController(TabManager().Get()))
      controller->OpenUriDefault(tab::TabText(tab_.Get(), u"uri").c_str());
  } else if (chosen == 103) {
    // Closing is put off to a task because this still runs inside a message handler of the window
    // that is to be destroyed.
    owner_->ClosePopupFrameLater(frameNo_);
  }
}

// Puts a new tab into tab_. When the tab manager or its controller is missing, or no tab is made,
// tab_ stays as it was, which is why both Init methods test it afterwards.
void PopupFrame::NewOwnTab() {
  auto tabs = TabManager();
  ComPtr<YzITab> made;
  if (!tabs || !TabController(tabs.Get()) || FAILED(tabs->NewTab(made.Put())) || !made) return;
  if (made.Get() != tab_.Get()) tab_ = made;
}

// Reads everything it needs from the source, then makes the new tab and writes the values there;
// the source's own properties are not changed. Unlike InitFromUri it also carries over the title
// and both history lists.
void PopupFrame::InitFromTab(YzITab* source) {
  const std::u16string uri = tab::TabText(source, u"uri"), title = tab::TabText(source, u"title");
  auto back = ListOf(TabValue(source, u"__back-history").Get());
  auto forward = ListOf(TabValue(source, u"__forward-history").Get());
  NewOwnTab();
  if (!tab_) return;
  tab::SetTabText(tab_.Get(), u"uri", uri);
  tab::SetTabText(tab_.Get(), u"title", title);
  tab_->SetProperty(u"frame-no", MakeIntVariant(frameNo_).Get());
  // A source without a history list gives a null pointer here, and the property is then left unset
  // on the new tab.
  if (back) tab_->SetProperty(u"__back-history", MakeInterfaceVariant(back.Get()).Get());
  if (forward) tab_->SetProperty(u"__forward-history", MakeInterfaceVariant(forward.Get()).Get());
  tab::SetTabText(tab_.Get(), u"init-browser-guid", kChromiumGuid);
  tab::SetTabBool(tab_.Get(), u"from-last-session", true);
}

void PopupFrame::InitFromUri(const std::u16string& uri) {
  NewOwnTab();
  if (!tab_) return;
  tab::SetTabText(tab_.Get(), u"uri", uri);
  // The engine's and the pages' events are matched to a frame by this number, so the tab carries
  // it before a browser is made for it.
  tab_->SetProperty(u"frame-no", MakeIntVariant(frameNo_).Get());
  tab::SetTabText(tab_.Get(), u"init-browser-guid", kChromiumGuid);
}

// Needs a tab from one of the Init methods. The rectangle is chosen in the order anchor,
// remembered, main window; the children are made next, and the address and icon come last because
// they need the bar and the window.
HRESULT PopupFrame::CreateFrame(HWND anchor, const RECT& remembered) {
  if (!tab_) return E_FAIL;
  RECT rect = remembered;
  if (anchor && GetWindowRect(anchor, &rect)) {
    // The new frame takes the anchor's size and moves right and down by one and a half caption
    // heights: with a caption of 23 pixels, int(34.5) gives a shift of 34.
    const int c = int(1.5 * GetSystemMetrics(SM_CYCAPTION));
    OffsetRect(&rect, c, c);
  }
  // A rectangle without width and height stands for "nothing remembered"; LoadFrameRect leaves one
  // when it drops the stored values.
  if (rect.left == rect.right && rect.top == rect.bottom) {
    RECT page{};
    HWND main = GetWidgetHwnd(u"MainWindow");
    if (!main || FAILED(GetMainWindowWidgetRect(u"BrowserAreaWidget", &page))) return E_POINTER;
    // 95 percent of the page area: 1000 by 800 becomes 950 by 760. The size is taken before the
    // mapping below turns the rectangle into screen coordinates.
    const int w = int(0.95 * (page.right - page.left)), h = int(0.95 * (page.bottom - page.top));
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&page), 2);
    RECT frame{};
    GetWindowRect(main, &frame);
    // The left edge counts from the main window's outer frame, the top edge from the page area,
    // each 25 pixels further in.
    rect = RECT{frame.left + 25, page.top + 25, frame.left + 25 + w, page.top + 25 + h};
  }
  // The handlers are in place before the window exists, so the messages sent during its creation
  // reach them too.
  AddHandlers();
  if (!CreateWithClass(0, u"PopupFrame", tab::TabText(tab_.Get(), u"title").c_str(), WS_OVERLAPPEDWINDOW, nullptr))
    return E_FAIL;
  // LayoutChildren computes the same bar height again; the two must stay equal or the page host
  // jumps at the first layout.
  const int bar = ScaleByDpi(24);
  RECT client{};
  GetClientRect(Window(), &client);
  pageHost_ = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, client.left, bar, client.right - client.left,
                              client.bottom - bar, Window(), nullptr, nullptr, nullptr);
  bar_ = PopupFrameAddressBar::Make();
  bar_->CreateBar(Window(), RECT{client.left, client.top, client.right, bar});
  SetWindowPos(Window(), nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(Window(), SW_SHOW);
  // Needed here because the WM_SIZE handler returns early while there is no engine window, so the
  // resize above has not placed the children.
  LayoutChildren();
  bar_->SetAddressText(tab::TabText(tab_.Get(), u"uri"), true);
  UpdateIcon(tab::TabText(tab_.Get(), u"uri"));
  return S_OK;
}

// Splits the client area between the bar and the page host: with a client of 800 by 600 and a bar
// of 24, the host gets 800 by 576 starting at y 24. Either child may be missing.
void PopupFrame::LayoutChildren() {
  RECT client{};
  GetClientRect(Window(), &client);
  const int bar = ScaleByDpi(24);
  if (bar_ && bar_->Window()) MoveWindow(bar_->Window(), 0, 0, client.right, bar, FALSE);
  if (pageHost_) MoveWindow(pageHost_, 0, bar, client.right, client.bottom - bar, FALSE);
}

// Most of the handlers capture a plain this without a reference, so the frame has to outlive its
// window; the destructor and CloseFrame both see to that.
void PopupFrame::AddHandlers() {
  AddMessageHandler(WM_DESTROY, [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The tab is moved out of tab_ before it is deleted. The manager's handler for the deletion
    // then finds no tab on this frame and does not close it a second time. After ForgetTab the
    // pointer is already empty and nothing is deleted here.
    if (auto tab = std::move(tab_))
      if (auto tabs = TabManager()) tabs->DeleteTab(tab.Get());
    return DefWindowProcW(window, message, wParam, lParam);
  });
  AddMessageHandler(WM_MOVE, [this](HWND window, UINT, WPARAM, LPARAM) {
    SendToBrowser(u"MainWindowMove");
    WINDOWPLACEMENT placement{sizeof(placement)};
    RECT rect{};
    // The position is kept just for a window in its normal state, so a maximised or minimised
    // place does not become the next frame's start. It stays in memory until SaveFrameRect writes
    // it.
    if (GetWindowPlacement(window, &placement) && placement.showCmd == SW_SHOWNORMAL && GetWindowRect(window, &rect))
      owner_->SetRememberedRect(rect);
    // Posted rather than sent: the engine's window belongs to another process, and the frame does
    // not wait for it while being dragged.
    if (engine_) PostMessageW(engine_, WM_MOVE, 0, 0);
    return LRESULT(0);
  });
  AddMessageHandler(WM_SIZE, [this](HWND window, UINT, WPARAM kind, LPARAM) {
    if (!engine_) return LRESULT(0);
    WINDOWPLACEMENT placement{sizeof(placement)};
    RECT rect{};
    // Normal and maximised sizes are both remembered and laid out. A minimised window meets
    // neither test, so the last useful rectangle survives.
    if (((GetWindowPlacement(window, &placement) && placement.showCmd == SW_SHOWNORMAL) || kind == SIZE_MAXIMIZED) &&
        GetWindowRect(window, &rect)) {
      owner_->SetRememberedRect(rect);
      LayoutChildren();
    }
    FitWindowToParentRect(engine_, nullptr, 0, 0);
    return LRESULT(0);
  });
  AddMessageHandler(WM_ACTIVATE, [this](HWND window, UINT, WPARAM state, LPARAM) {
    SendToBrowser(u"SetFocus");
    // The low word holds the activation state, the high word tells whether the window is
    // minimised; an activated frame that is still an icon is restored.
    if (LOWORD(state) != WA_INACTIVE && IsIconic(window)) ShowWindow(window, SW_SHOWNORMAL);
    return LRESULT(0);
  });
  // The close task destroys the window.
  AddMessageHandler(WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM) {
    // Returning 0 without DefWindowProc matters, since its default answer to WM_CLOSE is to
    // destroy the window at once, with the engine's window still inside.
    owner_->ClosePopupFrameLater(frameNo_);
    return LRESULT(0);
  });
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
  AddMessageHandler(WM_NCRBUTTONDOWN, [](HWND window, UINT message, WPARAM area, LPARAM lParam) {
    // The press on the caption is swallowed so that the default handling does not start its own
    // right-click tracking; the menu opens on the release below.
    return area == HTCAPTION ? LRESULT(0) : DefWindowProcW(window, message, area, lParam);
  });
  AddMessageHandler(WM_NCRBUTTONUP, [this](HWND window, UINT message, WPARAM area, LPARAM lParam) {
    if (area != HTCAPTION) return DefWindowProcW(window, message, area, lParam);
    // The coordinates are screen coordinates and signed, as a monitor left of or above the primary
    // one has negative values.
    ShowCaptionMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return LRESULT(0);
  });
  // A click into the engine's window, which belongs to another process, does not take the focus
  // from the address edit by itself.
  AddMessageHandler(WM_PARENTNOTIFY, [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == WM_LBUTTONDOWN && bar_ && GetFocus() == bar_->Edit()) {
      POINT cursor{};
      RECT host{};
      GetCursorPos(&cursor);
      // The cursor is tested against the page host because the click may also have hit the bar,
      // where the edit must keep the focus.
      if (GetWindowRect(pageHost_, &host) && PtInRect(&host, cursor)) SendToBrowser(u"SetFocus");
    }
    return DefWindowProcW(window, message, wParam, lParam);
  });
  AddMessageHandler(kEnterAddressMessage, [this](HWND, UINT, WPARAM, LPARAM) {
    OnEnterAddress();
    return LRESULT(0);
  });
  AddMessageHandler(kFocusPageMessage, [this](HWND, UINT, WPARAM, LPARAM) {
    if (engine_) ::SetFocus(engine_);
    SendToBrowser(u"SetFocus");
    return LRESULT(0);
  });
}

void PopupFrame::SendToBrowser(const char16_t* command) {
  // Without a browser the command is dropped, so WM_MOVE and WM_ACTIVATE may arrive before
  // GiveBrowser has run.
  if (auto browser = BrowserOf(tab_.Get())) browser->ExecuteCommand(command, nullptr, nullptr);
}

void PopupFrame::AttachEngineWindow(HWND engine) {
  if (!engine || !Window()) return;
  engine_ = engine;
  ShowWindow(Window(), SW_SHOW);
  ::SetParent(engine, pageHost_);
  // This replaces the whole style, the WS_VISIBLE bit included, so the window must be shown again
  // afterwards.
  SetWindowLongPtrW(engine, GWL_STYLE, WS_CHILD);
  ShowWindow(engine, SW_SHOW);
  FitWindowToParentRect(engine, nullptr, 0, 0);
  SendToBrowser(u"SetFocus");
}

// Has to run before the frame's window is destroyed: Windows destroys child windows together with
// their parent, and the engine's window would go with it. It is hidden, made a popup again and
// parked under the hidden window.
void PopupFrame::DetachEngineWindow() {
  if (!engine_) return;
  const HWND hidden = GetHiddenWindowHandle(u"HiddenWindow");
  ShowWindow(engine_, SW_HIDE);
  SetWindowLongPtrW(engine_, GWL_STYLE, WS_POPUPWINDOW);
  ::SetParent(engine_, hidden);
  // Cleared before the browser is told to close, so later messages to the frame no longer touch
  // the engine's window.
  engine_ = nullptr;
  SendToBrowser(u"CloseBrowser");
}

void PopupFrame::OnPageChanged(YzIEvent* event) {
  const std::u16string kind = tab::EventParameter(event, u"event"), id = tab::EventParameter(event, u"browser-id");
  const std::u16string own = tab::IdOf(BrowserOf(tab_.Get()).Get());
  // The test for an empty id keeps a frame without a browser from claiming events that carry no
  // browser id.
  if (!own.empty() && own == id) {
    if (kind == u"SetTitle" && Window()) SetWindowTextW(Window(), tab::EventParameter(event, u"title").c_str());
    if (kind == u"SetURI" && bar_) {
      bar_->SetAddressText(tab::EventParameter(event, u"uri"), true);
      UpdateIcon(tab::EventParameter(event, u"uri"));
    }
    return;
  }
  // A window the page opened carries the frame's number: its page goes to the main window.
  const std::u16string uri = tab::EventParameter(event, u"uri");
  // Other pages are acted on at their title event, and then just if it names an address to open.
  if (kind != u"SetTitle" || uri.empty()) return;
  auto tabs = TabManager();
  auto controller = TabController(tabs.Get());
  ComPtr<YzITab> opened;
  // A tab that is already closing is passed over, so a further title event of the same page does
  // not open the address twice.
  if (!controller || FAILED(controller->FindTabByBrowserId(id.c_str(), opened.Put())) || !opened ||
      controller->IsTabClosing(opened.Get()) == 1)
    return;
  if (auto browser = BrowserOf(opened.Get())) browser->ExecuteCommand(u"Stop", nullptr, nullptr);
  controller->OpenUriDefault(uri.c_str());
  tabs->DeleteTab(opened.Get());
}

// Does for a link what OnPageChanged does for an opened window, but finds the tab by its own id:
// the address opens in the main window, then the extra tab is deleted.
void PopupFrame::MoveLinkToMainWindow(const std::u16string& tabId, const std::u16string& uri) {
  if (tabId.empty() || uri.empty()) return;
  auto tabs = TabManager();
  auto controller = TabController(tabs.Get());
  ComPtr<YzITab> opened;
  if (!controller || FAILED(tabs->FindTab(tabId.c_str(), opened.Put())) || !opened) return;
  controller->OpenUriDefault(uri.c_str());
  tabs->DeleteTab(opened.Get());
}

void PopupFrame::OnEnterAddress() {
  if (!bar_) return;
  const std::u16string text = bar_->EditText();
  if (IsAddressLike(text)) {
    // The way every page address reaches the engine; the Chromium browser refuses "uri".
    if (auto browser = BrowserOf(tab_.Get())) {
      tab::SetBrowserText(browser.Get(), u"navigating-uri", text);
      browser->ExecuteCommand(u"focus", nullptr, nullptr);
    }
    if (auto history = PluginByName<YzIUriHistoryManager>("UriHistoryManager")) history->Add(text.c_str());
    return;
  }
  // Names the frame's own tab as the target of the search.
  auto options = tab::MakeParameters({{u"target-tab-id", tab::IdOf(tab_.Get())}});
  if (auto search = PluginByName<YzISearchManager>("SearchManager"); search && options)
    search->Search(kDefaultEngineSearch, text.c_str(), options.Get());
}

}  // namespace toolbar
