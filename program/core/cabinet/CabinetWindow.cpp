/*
 * Hides the change between a tab and the cabinet page behind a picture of the window. Show does
 * the switch in one call: it notes the bars, changes them, copies the screen, swaps the active
 * browser and raises the cover. The rest runs in events and named UI tasks: on entering, an
 * acknowledgement or a one-second hedge starts the fade; on leaving, a tab event or another hedge
 * ends the cover; both ways finish in Uncover. Create has to succeed before Show, which draws into
 * the window it made.
 */
#include "CabinetWindow.h"

#include "BarDragDrop.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/CorePages.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIDockManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"
#include "platform/gdi.h"
#include "platform/shell.h"

namespace cabinet {
namespace {

constexpr char16_t kUnderBarsDock[] = u"{ECDD7DCE-E7D9-4612-8D43-BEF3C9D7D98B}";
constexpr char16_t kHedgeTask[] = u"YzCabinetWindow.activeCabinetAck.Hedge";
constexpr char16_t kAckTask[] = u"YzCabinetWindow.Cabinet.activeCabinetACK";
constexpr char16_t kLeaveHedgeTask[] = u"YzCabinetWindow.deactiveCabinet.Hedge";
constexpr UINT kHedgeMillis = 1000;
constexpr UINT kFadeStepMillis = 40;
constexpr int kFadeStep = 40;

bool SettingFlag(const char16_t* key) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  return properties && ReadSettingFlag(properties.Get(), key, false);
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

struct Tabs {
  ComPtr<YzITab> active, cabinet;
  ComPtr<YzIBrowser> activeBrowser, cabinetBrowser;
};

// Any part that cannot be had stays null, and a tab may come back without a browser, so callers
// test each pointer they use.
Tabs CurrentTabs() {
  Tabs tabs;
  auto manager = PluginByName<YzITabManager>("TabManager");
  if (!manager) return tabs;
  if (SUCCEEDED(manager->GetActiveTab(tabs.active.Put())) && tabs.active) tabs.activeBrowser = tab::BrowserOf(tabs.active.Get());
  if (SUCCEEDED(manager->GetCabinetTab(tabs.cabinet.Put())) && tabs.cabinet)
    tabs.cabinetBrowser = tab::BrowserOf(tabs.cabinet.Get());
  return tabs;
}

void SetActive(YzIBrowser* browser, bool active) {
  if (browser) browser->SetProperty(u"active", MakeBoolVariant(active).Get());
}

void FocusPage(YzIBrowser* browser) {
  if (browser) browser->ExecuteCommand(u"SetFocus", nullptr, nullptr);
}

// The name is the handle by which CancelTask later finds the task. The work may come due after the
// CabinetWindow is gone, so callers capture a self_ handle and test it when they run instead of
// capturing this.
bool PostUiTask(LPCWSTR name, UINT delay, std::function<void()> work) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return false;
  auto task = ComPtr<YzITask>::Adopt(FunctionTask::Make(std::move(work)).Detach());
  if (!task) return false;
  return SUCCEEDED(delay ? tasks->PostDelayedTask(task.Get(), name, delay, false) : tasks->PostTask(task.Get(), name, 0));
}

// Empty when the caches folder cannot be found. The folder is made only on request, so a caller
// that just reads leaves the disk alone.
std::u16string CacheFile(const std::u16string& name, bool makeFolder) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  const std::u16string caches = directories ? DirectoryPath(directories.Get(), u"user.caches") : u"";
  if (caches.empty()) return {};
  const std::u16string folder = tab::JoinPath(caches, {u"cabinet"});
  if (makeFolder) SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return tab::JoinPath(folder, {name});
}

LPCWSTR ClassName() {
  // The static initialiser registers the class once, at the first call. The text is static too,
  // because the returned pointer points into it.
  static const char16_t* name = [] {
    static const std::u16string text = u"YzCabinetWindow." + tw::Utf8ToUtf16(std::to_string(GetCurrentProcessId()));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(INT_PTR(COLOR_WINDOW + 1));
    wc.lpszClassName = text.c_str();
    RegisterClassExW(&wc);
    return text.c_str();
  }();
  return name;
}

}  // namespace

std::u16string CabinetStartImagePath(bool makeFolder) { return CacheFile(u"start.png", makeFolder); }
std::u16string CabinetBackgroundPath() { return CacheFile(u"background.png", false); }

CabinetWindow::CabinetWindow() : subscriptions_(EventSubscriptions::Make()) {
  if (subscriptions_) Subscribe();
}

CabinetWindow::~CabinetWindow() {
  // The listeners capture a bare this, so they go before anything they use.
  if (subscriptions_) subscriptions_->RemoveAll();
  if (window_) DestroyWindow(window_);
  if (curtainBitmap_) DeleteObject(curtainBitmap_);
}

void CabinetWindow::Subscribe() {
  auto add = [this](std::initializer_list<LPCWSTR> names, std::function<void(YzIEvent*)> handler) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([handler](LPCWSTR, YzIEvent* event) {
      handler(event);
      return S_OK;
    }));
    for (LPCWSTR name : names) subscriptions_->Add(name, listener.Get(), 0);
  };
  // On leaving, the cover goes when the engine reports the very browser of the active tab; events
  // for other browsers, or while the cabinet is shown, leave it up.
  add({u"ChromiumEngine.ActiveTabChange", u"ChromiumBrowser.SwitchParent"}, [this](YzIEvent* event) {
    if (cabinetShown_) return;
    const Tabs tabs = CurrentTabs();
    if (!tabs.activeBrowser || !tabs.cabinetBrowser) return;
    if (tab::EventParameter(event, u"browser-id") != tab::IdOf(tabs.activeBrowser.Get())) return;
    Uncover(false);
  });
  add({u"BrowserExternalAPI.ombrixPrivateAPI"}, [this](YzIEvent* event) {
    if (tab::EventParameter(event, u"funcname") != u"Cabinet.activeCabinetACK") return;
    // Otherwise the hedge would start a second fade, and its end would run Uncover again and could
    // move the keyboard once more.
    if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kHedgeTask);
    PostUiTask(kAckTask, 0, [self = self_.Handle()] {
      if (CabinetWindow* window = self.Get()) window->OnAcknowledged();
    });
  });
  add({u"Client.Finalize"}, [this](YzIEvent*) {
    // A run that ends on the cabinet had the bar hidden only under it.
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    if (cabinetShown_ && cabinetBarWasShown_ && properties) properties->SetValue(u"client.Chrome-CabinetBarWidget", u"true");
  });
}

bool CabinetWindow::Create() {
  HWND main = GetWidgetHwnd(u"MainWindow");
  if (!main) return false;
  RECT r{};
  GetWindowRect(main, &r);
  // The cover only shows a picture: the pointer goes through it, so that a click on the page
  // while the cover fades is not lost.
  window_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TRANSPARENT, ClassName(), u"", WS_POPUP, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, main, nullptr, nullptr, nullptr);
  return window_ != nullptr;
}

void CabinetWindow::SetCurtain(std::shared_ptr<DibImage> image) {
  if (curtainBitmap_) DeleteObject(curtainBitmap_);
  curtainBitmap_ = nullptr;
  curtain_ = std::move(image);
  if (curtain_) {
    // A GDI copy of the screen leaves no usable alpha, which a layered window may read as
    // see-through, so the image is made opaque before the bitmap is taken from it.
    tab::SetOpaque(*curtain_);
    curtainBitmap_ = curtain_->CopyToBitmap();
  }
}

void CabinetWindow::Show(bool entering, std::optional<HWND> focusAtAsk) {
  cabinetShown_ = entering;
  focusAtCover_ = focusAtAsk ? *focusAtAsk : GetFocus();
  HWND main = GetWidgetHwnd(u"MainWindow");
  const Tabs tabs = CurrentTabs();
  YzITab* source = entering ? tabs.active.Get() : tabs.cabinet.Get();
  YzIBrowser* sourceBrowser = entering ? tabs.activeBrowser.Get() : tabs.cabinetBrowser.Get();
  const bool startupScreen = SettingFlag(u"client.Cabinet-StartupScreen");
  barsRect_ = RECT{0, 0, 0, 0};
  if (entering) {
    auto widgets = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
    auto docks = PluginByName<YzIDockManager>("DockManager");
    // What was on screen has to be read before SetBarsForCabinet hides it; dockWasShown_ later
    // decides whether the dock comes back.
    cabinetBarWasShown_ = widgets && widgets->IsWidgetVisible(u"CabinetBarWidget") == S_OK;
    bookmarkBarWasShown_ = widgets && widgets->IsWidgetVisible(u"BookmarkBarWidget") == S_OK;
    dockWasShown_ = docks && docks->IsDockVisible(kUnderBarsDock) == S_OK;
    if (cabinetBarWasShown_) barsRect_ = bookmark_bar::GetElementRect(u"MainWindow", u"CabinetBarWidget", false);
    if (bookmarkBarWasShown_) {
      const RECT bar = bookmark_bar::GetElementRect(u"MainWindow", u"BookmarkBarWidget", false);
      // With both bars shown only the bottom edge grows, which relies on the bookmark bar lying
      // below the cabinet bar: {0, 60, 1200, 90} and {0, 90, 1200, 116} give {0, 60, 1200, 116}.
      if (IsEmpty(barsRect_))
        barsRect_ = bar;
      else
        barsRect_.bottom = bar.bottom;
    }
    // The flags are replaced only after the rectangles were taken, so barsRect_ still tells what
    // is really on screen.
    if (startupScreen && firstEntry_) {
      firstEntry_ = false;
      bookmarkBarWasShown_ = SettingFlag(u"client.Chrome-BookmarkBarWidget");
      cabinetBarWasShown_ = SettingFlag(u"client.Chrome-CabinetBarWidget");
    }
  }
  SetBarsForCabinet(entering);
  const RECT page = bookmark_bar::GetElementRect(u"MainWindow", u"BrowserAreaWidget", false);
  RECT cover = page;
  // Runs from the top of the bars to the bottom of the page. On leaving, barsRect_ is empty and
  // the cover is the page area alone.
  if (!IsEmpty(barsRect_)) cover = RECT{barsRect_.left, barsRect_.top, barsRect_.right, page.bottom};
  if (sourceBrowser) sourceBrowser->ExecuteCommand(u"take-snapshot-at-current-tab", nullptr, nullptr);
  if (source) {
    ComPtr<YzIVariant> value;
    // Dropped first so that a failed read leaves no picture of an earlier tab.
    snapshot_.Reset();
    if (SUCCEEDED(source->GetProperty(u"snapshot-image", value.Put())) && value) value->GetInterface(snapshot_.Put());
  }
  // The picture must be taken before the browsers are swapped below, or the cover would show the
  // very change it is to hide.
  auto image = std::make_shared<DibImage>();
  image->Create(cover.right - cover.left, cover.bottom - cover.top);
  if (HDC screen = main ? GetDC(main) : nullptr) {
    BitBlt(image->dc, 0, 0, image->width, image->height, screen, cover.left, cover.top, SRCCOPY);
    ReleaseDC(main, screen);
  }
  SetCurtain(std::move(image));
  if (entering) {
    SetActive(tabs.activeBrowser.Get(), false);
    SetActive(tabs.cabinetBrowser.Get(), true);
  } else if (tabs.active) {
    SetActive(tabs.cabinetBrowser.Get(), false);
    ComPtr<YzIBrowser> browser = tabs.activeBrowser;
    // A tab may not have its browser yet; the controller is asked to make one, and it is looked up
    // again.
    if (!browser) {
      ComPtr<YzITabController> controller;
      auto manager = PluginByName<YzITabManager>("TabManager");
      if (manager && SUCCEEDED(manager->GetTabController(controller.Put())) && controller)
        controller->EnsureBrowserExists(tabs.active.Get());
      browser = tab::BrowserOf(tabs.active.Get());
    }
    SetActive(browser.Get(), true);
  }
  POINT corners[2] = {{cover.left, cover.top}, {cover.right, cover.bottom}};
  if (main && ClientToScreen(main, &corners[0])) ClientToScreen(main, &corners[1]);
  MoveWindow(window_, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, TRUE);
  // A finished fade leaves alpha_ at 0. The new picture is put in before the window is shown, so
  // the old one does not flash up.
  alpha_ = 255;
  if (curtain_) UpdateLayeredWindowInPlace(window_, curtainBitmap_, curtain_->width, curtain_->height, alpha_);
  // Raised over the window without taking the activation: the cover only shows, clicks go through
  // it, and shown as an active window it took the keyboard from the name the user was typing.
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  // A quick change of direction can leave the other way's hedge pending. The entry hedge above all
  // must go: it would fade this cover and then focus the cabinet page.
  if (tasks) tasks->CancelTask(entering ? kLeaveHedgeTask : kHedgeTask);
  if (entering) {
    // Calls StartFade and not OnAcknowledged: with no word that the page is drawn, the whole cover
    // fades and not just the bars.
    PostUiTask(kHedgeTask, kHedgeMillis, [self = self_.Handle()] {
      if (CabinetWindow* window = self.Get()) window->StartFade();
    });
  } else {
    // A tab whose window the engine had in place already is never reported: the cover, which
    // takes the user's clicks, goes after the same second at the latest.
    PostUiTask(kLeaveHedgeTask, kHedgeMillis, [self = self_.Handle()] {
      CabinetWindow* window = self.Get();
      if (window && !window->cabinetShown_) window->Uncover(false);
    });
  }
}

void CabinetWindow::SetBarsForCabinet(bool entering) {
  auto widgets = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
  auto docks = PluginByName<YzIDockManager>("DockManager");
  if (entering) {
    if (widgets) {
      widgets->SetWidgetVisible(u"BookmarkBarWidget", false);
      widgets->SetWidgetVisible(u"CabinetBarWidget", false);
    }
    if (docks) docks->SetDockVisible(kUnderBarsDock, 0);
  } else {
    // The bars come back by the user's settings, not by what was seen on entering; the site
    // updates page brings the bookmark bar even when its setting is off. Only the dock goes by
    // dockWasShown_.
    auto manager = PluginByName<YzITabManager>("TabManager");
    ComPtr<YzITab> active;
    const std::u16string uri =
        manager && SUCCEEDED(manager->GetActiveTab(active.Put())) && active ? tab::TabText(active.Get(), u"uri") : u"";
    auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
    const bool siteUpdates = directories && IsCorePage(directories.Get(), kSiteUpdatesPageKey, uri);
    if (widgets && (SettingFlag(u"client.Window-ShowBookmarkBarWidget") || siteUpdates))
      widgets->SetWidgetVisible(u"BookmarkBarWidget", true);
    if (widgets && SettingFlag(u"client.Window-ShowCabinetBarWidget")) widgets->SetWidgetVisible(u"CabinetBarWidget", true);
    if (docks && dockWasShown_) docks->SetDockVisible(kUnderBarsDock, 0x101);
  }
  if (widgets) widgets->UpdateMainWindow();
}

void CabinetWindow::OnAcknowledged() {
  // The page drew itself: only the bars it covers still change, so only they fade.
  if (!IsEmpty(barsRect_) && curtain_) {
    auto bars = std::make_shared<DibImage>();
    bars->Create(barsRect_.right - barsRect_.left, barsRect_.bottom - barsRect_.top);
    // The cover's top left corner is that of the bars, so the strip is cut from 0, 0 and the
    // window can stay where it is.
    BitBlt(bars->dc, 0, 0, bars->width, bars->height, curtain_->dc, 0, 0, SRCCOPY);
    SetCurtain(std::move(bars));
  }
  StartFade();
}

void CabinetWindow::StartFade() {
  PostUiTask(kAckTask, 0, [self = self_.Handle()] {
    if (CabinetWindow* window = self.Get()) window->FadeStep();
  });
}

void CabinetWindow::FadeStep() {
  // Runs 255, 215, 175, 135, 95, 55, 15, 0. The test comes before the subtraction because a BYTE
  // would wrap: 15 less 40 would be 231, nearly opaque again.
  alpha_ = BYTE(alpha_ > kFadeStep ? alpha_ - kFadeStep : 0);
  if (curtain_ && curtainBitmap_) UpdateLayeredWindowInPlace(window_, curtainBitmap_, curtain_->width, curtain_->height, alpha_);
  if (alpha_ > 0) {
    PostUiTask(kAckTask, kFadeStepMillis, [self = self_.Handle()] {
      if (CabinetWindow* window = self.Get()) window->FadeStep();
    });
    return;
  }
  PostUiTask(u"YzCabinetWindow.Cabinet.setFocusOnActiveCabinet", 0, [self = self_.Handle()] {
    if (CabinetWindow* window = self.Get()) window->Uncover(true);
  });
}

void CabinetWindow::Uncover(bool cabinetPage) {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService"); tasks && !cabinetPage) tasks->CancelTask(kLeaveHedgeTask);
  // Hidden, not destroyed, as the next Show uses the same window; this happens even when the
  // keyboard is then left alone.
  ShowWindow(window_, SW_HIDE);
  // The page now in front takes the user's keys, unless the user has put them elsewhere while
  // the cover faded: its end comes a while after the switch, and would take the keyboard from a
  // name being typed.
  if (KeyboardMovedSinceCover()) return;
  const Tabs tabs = CurrentTabs();
  FocusPage(cabinetPage ? tabs.cabinetBrowser.Get() : tabs.activeBrowser.Get());
}

bool CabinetWindow::KeyboardMovedSinceCover() const {
  // GetFocus sees only windows of the calling thread's input, so null, for instance while another
  // program is in front, does not count as a move.
  const HWND now = GetFocus();
  // The main window taking the keyboard is its activation, not a user's choice.
  return now && now != focusAtCover_ && now != GetWidgetHwnd(u"MainWindow");
}

}  // namespace cabinet
