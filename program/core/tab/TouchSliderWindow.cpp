#include "TouchSliderWindow.h"

#include <algorithm>
#include <cstdlib>

#include "TabModelSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWindowOrderManager.h"
#include "platform/gdi.h"
#include "platform/kernel/process.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/time.h"

namespace tab {
namespace {

constexpr char16_t kTickTask[] = u"TouchSliderWindow.MainThread";
constexpr char16_t kPictureTask[] = u"TouchSliderWindow.CreateSliderImage";
constexpr DWORD kScrollRestartMs = 300;
constexpr int kWindowOrder = 500;
constexpr LONGLONG kFrameMicros = 12000;
constexpr DWORD kTouchBit = 0x10000;
constexpr DWORD kRightButtonMask = 0x2;
constexpr int kBookmarkBarHeight = 24;

ComPtr<YzITaskService> Tasks() { return ServiceByName<YzITaskService>("TaskService"); }

void PostRepeating(YzITaskService* tasks, std::function<void()> body, LPCWSTR name, UINT everyMs) {
  auto task = ComPtr<YzITask>::Adopt(MakeTask(std::move(body)));
  tasks->PostDelayedTask(task.Get(), name, everyMs, true);
}

bool IsSiteUpdatesPage(const std::u16string& uri) { return StartsWithNoCase(uri, u"tarnwick://siteupdates"); }

}  // namespace

TouchSliderWindow::TouchSliderWindow(TouchSliderOwner* owner) : owner_(owner) {}

TouchSliderWindow::~TouchSliderWindow() = default;

bool TouchSliderWindow::AddScrollDelta(int delta) {
  std::lock_guard<std::mutex> guard(lock_);
  const DWORD now = timeGetTime();
  if (now - lastScrollTime_ > kScrollRestartMs) scrollTotal_ = 0;
  lastScrollTime_ = now;
  scrollTotal_ += delta;
  return true;
}

int TouchSliderWindow::GetScrollDelta() {
  std::lock_guard<std::mutex> guard(lock_);
  const DWORD now = timeGetTime();
  if (now - lastScrollTime_ > kScrollRestartMs) scrollTotal_ = 0;
  lastScrollTime_ = now;
  return scrollTotal_;
}

void TouchSliderWindow::TakeStartPointFromTouch() {
  if (!owner_) return;
  const POINT touch = owner_->LastTouchPoint();
  std::lock_guard<std::mutex> guard(lock_);
  startPoint_ = touch;
}

bool TouchSliderWindow::Start(int screenX, int screenY, bool preferLater) {
  pullNewTab_ = false;
  if (indicatorShown_ || running_) return true;
  running_ = true;
  auto tasks = Tasks();
  if (!EventServiceOf() || !tasks || !PropertyServiceOf() ||
      !ServiceByName<YzIGraphicResourceService>("GraphicResourceService")) {
    running_ = false;
    return false;
  }
  RECT area{};
  if (FAILED(GetMainWindowWidgetRect(u"BrowserAreaWidget", &area))) {
    running_ = false;
    return false;
  }
  HWND main = GetWidgetHwnd(u"MainWindow");
  POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
  if (main) MapWindowPoints(main, nullptr, corners, 2);
  pageArea_ = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  // The bar's room is the strip's when the bar shows without its setting; the search dock is
  // DockManager's, which comes with the dock issue.
  const bool barSetting = ReadBoolSetting(u"client.Window-ShowBookmarkBarWidget", false);
  bool barVisible = false;
  if (auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory"))
    barVisible = factory->IsWidgetVisible(u"BookmarkBarWidget") == S_OK;
  if (!barSetting && barVisible) pageArea_.top -= kBookmarkBarHeight;

  BuildSlides(preferLater);
  picturesWanted_ = true;
  CreateNextSlideImage();
  picturesWanted_ = false;
  ComPtr<TouchSliderWindow> self(this);
  PostRepeating(tasks.Get(), [self] { self->CreateNextSlideImage(); }, kPictureTask, 10);
  {
    std::lock_guard<std::mutex> guard(lock_);
    startPoint_ = POINT{screenX, screenY};
    motion_.position = motion_.targetPosition = 0;
  }
  PostRepeating(tasks.Get(), [self] { self->OnMainThreadTick(); }, kTickTask, 100);
  auto slide = ComPtr<YzITask>::Adopt(MakeTask([self] { self->RunSlide(); }));
  tasks->PostTask(slide.Get(), u"TouchSliderWindow.Start", kYzTaskBackground);
  return true;
}

void TouchSliderWindow::BuildSlides(bool preferLater) {
  std::vector<SlideItem> slides;
  int current = 0;
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> active;
  ComPtr<YzITabGroup> group;
  if (manager && SUCCEEDED(manager->GetActiveTab(active.Put())) && active &&
      SUCCEEDED(active->GetGroup(group.Put())) && group) {
    INT count = 0;
    group->GetTabCount(&count);
    for (INT i = 0; i < count; ++i) {
      ComPtr<YzITab> tab;
      if (FAILED(group->GetTab(i, tab.Put())) || !tab) continue;
      if (tab.Get() == active.Get()) current = int(slides.size());
      slides.push_back(SlideItem{i, false, IsSiteUpdatesPage(TabText(tab.Get(), u"uri")), IdOf(tab.Get()), {}});
    }
  }
  std::lock_guard<std::mutex> guard(lock_);
  slides_ = std::move(slides);
  motion_.currentIndex = motion_.targetIndex = current;
  motion_.lastIndex = std::max(0, int(slides_.size()) - 1);
  pictureStart_ = current;
  preferLater_ = preferLater;
}

void TouchSliderWindow::OnMainThreadTick() {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> activated;
  if (manager && SUCCEEDED(manager->GetCurrentGroupOrFirst(group.Put())) && group)
    group->GetActivatedTab(activated.Put());
  std::u16string tabId;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!slides_.empty())
      tabId = slides_[std::size_t(std::clamp(motion_.targetIndex, 0, int(slides_.size()) - 1))].tabId;
  }
  ComPtr<YzITab> tab;
  if (manager && group && !tabId.empty() && SUCCEEDED(manager->FindTab(tabId.c_str(), tab.Put())) && tab &&
      tab.Get() != activated.Get()) {
    group->SetActiveTab(tab.Get());
    auto parameters = MakeParameters({{u"window-id", u"MainWindow"}});
    if (auto events = EventServiceOf())
      events->FireEvent(u"XmlWidget.Update", u"", parameters.Get(), false, false, nullptr);
  }
  if (endPending_) {
    if (auto tasks = Tasks()) {
      tasks->CancelTask(kTickTask);
      tasks->CancelTask(kPictureTask);
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      scrollTotal_ = 0;
      motion_.slideStartTick = 0;
    }
    endPending_ = false;
  }
}

void TouchSliderWindow::CreateNextSlideImage() {
  // A snapshot may pump messages and come back here; that run leaves it to this one.
  if (pictureBusy_.exchange(true)) return;
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = false; }
  } release{pictureBusy_};
  int chosen = -1;
  int tabIndex = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    int best = 0;
    for (int i = 0; i < int(slides_.size()); ++i) {
      if (slides_[std::size_t(i)].pictureReady) continue;
      const int distance = std::abs(i - pictureStart_);
      const bool nearer = chosen < 0 || distance < best || (distance == best && preferLater_ && i > chosen);
      if (nearer) {
        chosen = i;
        best = distance;
      }
    }
    if (chosen >= 0) tabIndex = slides_[std::size_t(chosen)].tabIndex;
  }
  if (chosen < 0) {
    if (auto tasks = Tasks()) tasks->CancelTask(kPictureTask);
    picturesWanted_ = false;
    return;
  }
  if (!running_ || !picturesWanted_) return;
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  ComPtr<YzITabGroup> group;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller ||
      FAILED(manager->GetCurrentGroupOrFirst(group.Put())) || !group)
    return;
  ComPtr<YzITab> tab, active;
  if (FAILED(group->GetTab(tabIndex, tab.Put())) || !tab || FAILED(group->GetActiveTab(active.Put())) || !active) return;
  if (IdOf(tab.Get()) == IdOf(active.Get()))
    if (auto browser = BrowserOf(tab.Get())) {
      UnknownPtr result;
      browser->ExecuteCommand(u"take-snapshot-at-current-tab", nullptr, result.Put());
    }
  ComPtr<YzIVariant> snapshot;
  UnknownPtr held;
  ComPtr<YzIHandle> picture;
  DWORD type = 0;
  if (SUCCEEDED(tab->GetProperty(u"snapshot-image", snapshot.Put())) && snapshot &&
      SUCCEEDED(snapshot->GetInterface(held.Put())) && held)
    picture = held.As<YzIHandle>();
  if (picture && (FAILED(picture->GetType(&type)) || type != kYzHandleBitmap)) picture.Reset();
  std::lock_guard<std::mutex> guard(lock_);
  if (chosen < int(slides_.size())) {
    slides_[std::size_t(chosen)].pictureReady = true;
    if (picture) slides_[std::size_t(chosen)].picture = UnknownPtr(picture.Get());
  }
}

void TouchSliderWindow::OpenPulledNewTab() {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  ComPtr<YzITabGroup> group;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller ||
      FAILED(manager->GetActiveGroup(group.Put())) || !group)
    return;
  const std::u16string uri = ReadBoolSetting(u"client.ClientSetting-OpenBlankWhenNewWindow", false)
                                 ? std::u16string(u"about:blank")
                                 : ReadSetting(u"app.tab.home-url");
  auto options = MakeParameters({{u"new", u"true"}, {u"activate", u"true"}, {u"reuseblank", u"false"}});
  ComPtr<YzITab> tab;
  controller->OpenUri(uri.c_str(), group.Get(), options.Get(), tab.Put());
}

void TouchSliderWindow::BeginMotion(int startX, int pageStep, DWORD now) {
  std::lock_guard<std::mutex> guard(lock_);
  motion_.Begin(motion_.currentIndex, std::max(0, int(slides_.size()) - 1), pageStep, startX, now, &scrollTotal_);
}

int TouchSliderWindow::StartX() const {
  std::lock_guard<std::mutex> guard(lock_);
  return startPoint_.x;
}

bool TouchSliderWindow::SlideFrame(const TouchSlideFrameInput& frame) {
  std::lock_guard<std::mutex> guard(lock_);
  TouchSlideFrameInput input = frame;
  input.indicatorShown = input.indicatorShown || indicatorShown_;
  input.pullNewTab = input.pullNewTab || motion_.PullsNewTab();
  const bool pulled = motion_.Frame(input, &scrollTotal_);
  // The pulled page stands for the tab about to open.
  if (pulled) slides_.push_back(SlideItem{int(slides_.size()), true, false, {}, {}});
  return pulled;
}

std::vector<SlideItem> TouchSliderWindow::Slides() const {
  std::lock_guard<std::mutex> guard(lock_);
  return slides_;
}

TouchSlideMotion TouchSliderWindow::Motion() const {
  std::lock_guard<std::mutex> guard(lock_);
  return motion_;
}

void TouchSliderWindow::OnUiThread(std::function<void()> work) {
  auto tasks = Tasks();
  if (!tasks) return;
  auto task = ComPtr<YzITask>::Adopt(MakeTask(std::move(work)));
  tasks->PostTask(task.Get(), u"TouchSliderWindow.UiThread", kYzTaskUiThread);
}

bool TouchSliderWindow::RightButtonDown() {
  if (GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_LBUTTON : VK_RBUTTON) & 0x8000) return true;
  return owner_ && ((owner_->InputStateWord(0) | owner_->InputStateWord(1)) & kRightButtonMask) != 0;
}

// The strip as the slide thread draws it: each page near the strip's position shows its
// picture, stretched to the page; a page without one stays the background's colour.
void TouchSliderWindow::OnPaint(HWND window) {
  PAINTSTRUCT paint{};
  HDC target = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  std::vector<SlideItem> slides;
  TouchSlideMotion motion;
  {
    std::lock_guard<std::mutex> guard(lock_);
    slides = slides_;
    motion = motion_;
  }
  HDC buffer = CreateCompatibleDC(target);
  HBITMAP back = CreateCompatibleBitmap(target, width, height);
  HGDIOBJ previous = SelectObject(buffer, back);
  HBRUSH background = CreateSolidBrush(RGB(0x30, 0x30, 0x30));
  FillRect(buffer, &client, background);
  DeleteObject(background);
  HDC source = CreateCompatibleDC(target);
  for (int t = 0; t < int(slides.size()); ++t) {
    const int d = int(double(t) * motion.pageStep - motion.position);
    if ((t != int(slides.size()) - 1 && d < -motion.pageStep) || (t != 0 && d > motion.pageStep)) continue;
    auto handle = slides[std::size_t(t)].picture.As<YzIHandle>();
    HANDLE value = nullptr;
    if (!handle || FAILED(handle->GetValue(&value)) || !value) continue;
    BITMAP info{};
    if (!GetObjectW(value, sizeof info, &info)) continue;
    HGDIOBJ old = SelectObject(source, value);
    // The strip moves at half speed past either end.
    const int x = (t == 0 && d > 0) || (t == int(slides.size()) - 1 && d < 0) ? d / 2 : d;
    StretchBlt(buffer, x, 0, width - 18, height, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(source, old);
  }
  DeleteDC(source);
  BitBlt(target, 0, 0, width, height, buffer, 0, 0, SRCCOPY);
  SelectObject(buffer, previous);
  DeleteObject(back);
  DeleteDC(buffer);
  EndPaint(window, &paint);
}

// The slide loop on its worker thread: the strip follows the pointer until it rests on a page.
void TouchSliderWindow::RunSlide() {
  HWND main = GetWidgetHwnd(u"MainWindow");
  HWND window = CreateWithClass(WS_EX_TOOLWINDOW | WS_EX_NOPARENTNOTIFY | WS_EX_COMPOSITED, u"TouchSliderWindow",
                                u"TouchSliderWindow", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, main);
  ComPtr<TouchSliderWindow> self(this);
  if (window) {
    sliderWindow_ = window;
    AddMessageHandler(WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return MA_NOACTIVATE; });
    AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
    AddMessageHandler(WM_PAINT, [this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
      OnPaint(hwnd);
      return 0;
    });
    // Touch registration is looked up by name and absent here; the pointer follows the mouse.
    OnUiThread([self, window] {
      if (auto orders = PluginByName<YzIWindowOrderManager>("WindowOrderManager"))
        orders->AddWindow(ComPtr<YzIHandle>::Adopt(YziHandle::CreateWindow(window)).Get(), kWindowOrder);
    });
    MoveWindow(window, pageArea_.left, pageArea_.top, pageArea_.right - pageArea_.left,
               pageArea_.bottom - pageArea_.top, FALSE);
  }
  for (;;) {
    timeBeginPeriod(1);
    const DWORD priority = GetPriorityClass(GetCurrentProcess());
    SetPriorityClass(GetCurrentProcess(), ABOVE_NORMAL_PRIORITY_CLASS);
    const int threadPriority = GetThreadPriority(GetCurrentThread());
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    BeginMotion(StartX(), std::max(1, int(pageArea_.right - pageArea_.left) - 18), GetTickCount());
    if (window) {
      InvalidateRect(window, nullptr, FALSE);
      UpdateWindow(window);
      OnUiThread([window] { ShowWindowInZOrder(window, SW_SHOWNOACTIVATE); });
      SetCapture(window);
    }
    picturesWanted_ = true;
    LARGE_INTEGER frequency{}, started{}, lastFrame{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&started);
    lastFrame = started;
    LONGLONG frames = 0;
    while (!main || IsWindowVisible(main)) {
      MSG message;
      if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      const bool pressed = RightButtonDown();
      LARGE_INTEGER now{};
      QueryPerformanceCounter(&now);
      if ((now.QuadPart - lastFrame.QuadPart) * 1000000 / std::max<LONGLONG>(1, frequency.QuadPart) <= kFrameMicros) {
        Sleep(1);
        continue;
      }
      lastFrame = now;
      TouchSlideFrameInput input;
      input.touched = owner_ && (owner_->InputStateWord(2) & kTouchBit) != 0;
      POINT pointer{};
      if (input.touched)
        pointer = owner_->LastTouchPoint();
      else
        GetCursorPos(&pointer);
      input.pressed = pressed;
      input.pointerX = pointer.x;
      input.now = GetTickCount();
      const LONGLONG ticks = now.QuadPart - started.QuadPart;
      input.fps = ticks > 0 ? int(frames * frequency.QuadPart / ticks) : 0;
      input.digitizer = GetSystemMetrics(SM_DIGITIZER) != 0;
      if (SlideFrame(input)) OnUiThread([self] { self->OpenPulledNewTab(); });
      ++frames;
      if (window) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
      }
      if (Motion().Settled((GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0)) break;
    }
    SetThreadPriority(GetCurrentThread(), threadPriority);
    SetPriorityClass(GetCurrentProcess(), priority);
    timeEndPeriod(1);
    // The UI thread's tick acknowledges the end before the pages go.
    endPending_ = true;
    while (endPending_) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      Sleep(1);
    }
    if (!owner_ || (owner_->InputStateWord(2) & kTouchBit) == 0) break;
    // The finger still rests on the glass: another pass in the same window.
    if (auto tasks = Tasks()) {
      PostRepeating(tasks.Get(), [self] { self->OnMainThreadTick(); }, kTickTask, 100);
      PostRepeating(tasks.Get(), [self] { self->CreateNextSlideImage(); }, kPictureTask, 10);
    }
  }
  if (window) {
    ReleaseCapture();
    ShowWindow(window, SW_HIDE);
    OnUiThread([window] {
      if (auto orders = PluginByName<YzIWindowOrderManager>("WindowOrderManager"))
        orders->RemoveWindow(ComPtr<YzIHandle>::Adopt(YziHandle::CreateWindow(window)).Get());
    });
    Destroy();
    sliderWindow_ = nullptr;
  }
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessageW(&message);
    Sleep(0);
  }
  if (owner_) owner_->ClearTouchBit();
  running_ = false;
  OnUiThread([self] {
    std::lock_guard<std::mutex> guard(self->lock_);
    self->slides_.clear();
  });
}

}  // namespace tab
