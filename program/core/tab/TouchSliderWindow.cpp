/*
 * Runs the picture strip that slides between the tabs of a window. Start gathers the page area,
 * the slide list and the first picture, then posts two repeating tasks and a background task,
 * RunSlide, which makes the slide window, paces the frames and paints. The threads share the
 * slides, the motion and the skin images under lock_, and drawing works on copies taken under it.
 * The worker moves the motion's target index, and OnMainThreadTick activates the tab it points to.
 * A pass ends by handshake: the worker raises endPending_ and waits until the tick has cancelled
 * the repeating tasks and lowered it.
 */
#include "TouchSliderWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "TabModelSupport.h"
#include "TouchSliderDrawing.h"
#include "core_library/CorePages.h"
#include "core_library/DibBlit.h"
#include "core_library/FunctionTask.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIDockManager.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWindowOrderManager.h"
#include "platform/gdi.h"
#include "platform/kernel/module.h"
#include "platform/kernel/process.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/time.h"
#include "platform/root.h"

namespace tab {
namespace {

constexpr char16_t kTickTask[] = u"TouchSliderWindow.MainThread";
constexpr char16_t kPictureTask[] = u"TouchSliderWindow.CreateSliderImage";
// A pause longer than this ends one scroll gesture; the next delta or read starts from a total of
// zero.
constexpr DWORD kScrollRestartMs = 300;
constexpr int kWindowOrder = 500;
// The shortest time between two frames, shared by all sliders through LastFrameStamp: 1000000 /
// 12000 allows about 83 frames a second.
constexpr LONGLONG kFrameMicros = 12000;
constexpr DWORD kTouchBit = 0x10000;
constexpr DWORD kRightButtonMask = 0x2;
constexpr int kBookmarkBarHeight = 24;
constexpr int kSearchDockHeight = 27;
constexpr char16_t kSearchDockId[] = u"{ECDD7DCE-E7D9-4612-8D43-BEF3C9D7D98B}";
// The page picture's right-most columns (where a page shows its scroll bar) that overlap the gap.
constexpr int kPageEdge = 18;
// Each pair holds the outer and the inner inset for the five-by-five cut. With {8, 24} a ring of 8
// pixels keeps its size, the pixels from 8 to 24 fill the spare room, and what lies inside 24
// stays centred.
constexpr int kNoPreviewInsets[2] = {8, 24};
constexpr int kAddPageInsets[2] = {120, 125};

// Frames of every slider are paced from one stamp, so that two slides never draw twice as often.
// The stamp is of the performance counter, which a new platform clock starts again.
std::atomic<LONGLONG>& LastFrameStamp() {
  // The value is never deleted, so a slide thread may still read it late in the process. It must
  // return to zero with the counter: a stamp left ahead of a restarted counter makes the elapsed
  // time negative, and RunSlidePass would draw nothing until the counter caught up.
  static std::atomic<LONGLONG>* stamp = [] {
    auto* value = new std::atomic<LONGLONG>(0);
    tw::RegisterPlatformResetHandler([] { LastFrameStamp() = 0; });
    return value;
  }();
  return *stamp;
}

// The name matters beyond logging: CancelTask finds the task by it. The body holds whatever it
// captured, so callers capture a counted reference instead of a bare this.
void PostRepeating(YzITaskService* tasks, std::function<void()> body, LPCWSTR name, UINT everyMs) {
  auto task = ComPtr<YzITask>::Adopt(MakeTask(std::move(body)));
  tasks->PostDelayedTask(task.Get(), name, everyMs, true);
}

tw::OptionalLibrary userLibrary{u"User32.dll"};

// Touch input comes as touch messages once registered; systems without touch lack the function.
void RegisterTouchWindowIfPresent(HWND window) {
  using Signature = BOOL(HWND, ULONG);
  static tw::OptionalFunction<Signature> slot;
  slot.Get({&userLibrary}, "RegisterTouchWindow", &tw::AbsentFunction<Signature>::Answer<FALSE>)(window, 0);
}

// Returns an empty pointer when the path, the load or the pixels are missing. The drawing code
// skips an empty image, and LoadImages tries it again at the next Start.
std::shared_ptr<DibImage> LoadSkinImage(YzIGraphicResourceService* resources, LPCWSTR url, bool opaque) {
  ComPtr<YzIString> path;
  if (FAILED(resources->GetResourcePath(url, path.Put(), 0)) || !path) return {};
  auto image = std::make_shared<DibImage>();
  if (FAILED(image->LoadFileDirect(GetStdStringFromInterface(path.Get(), u"").c_str())) || !image->bits) return {};
  if (opaque) SetOpaque(*image);
  return image;
}

}  // namespace

TouchSliderWindow::TouchSliderWindow(TouchSliderOwner* owner)
    : owner_(owner),
      tasks_(ServiceByName<YzITaskService>("TaskService")),
      directories_(ServiceByName<YzIDirectoryService>("DirectoryService")) {}

TouchSliderWindow::~TouchSliderWindow() = default;

bool TouchSliderWindow::AddScrollDelta(int delta) {
  std::lock_guard<std::mutex> guard(lock_);
  const DWORD now = timeGetTime();
  // The unsigned difference stays right when the millisecond clock wraps to zero. Deltas at 1000
  // and 1200 add up; one at 1501 comes 301 ms after the last and starts a new total.
  if (now - lastScrollTime_ > kScrollRestartMs) scrollTotal_ = 0;
  lastScrollTime_ = now;
  scrollTotal_ += delta;
  return true;
}

int TouchSliderWindow::GetScrollDelta() {
  std::lock_guard<std::mutex> guard(lock_);
  const DWORD now = timeGetTime();
  if (now - lastScrollTime_ > kScrollRestartMs) scrollTotal_ = 0;
  // Reading counts as activity as well: a caller that asks more often than every 300 ms keeps the
  // total from expiring.
  lastScrollTime_ = now;
  return scrollTotal_;
}

void TouchSliderWindow::DetachOwner() {
  // The owner has its own lock, apart from lock_, so that taking the owner away does not wait for
  // work on the slides.
  std::lock_guard<std::mutex> guard(ownerLock_);
  owner_ = nullptr;
}

void TouchSliderWindow::TakeStartPointFromTouch() {
  // The point is copied out first and lock_ is taken afterwards, so this method never holds the
  // owner's lock and lock_ together.
  const std::optional<POINT> touch =
      ReadOwner([](TouchSliderOwner& owner) { return std::optional<POINT>(owner.LastTouchPoint()); }, std::optional<POINT>());
  if (!touch) return;
  std::lock_guard<std::mutex> guard(lock_);
  startPoint_ = *touch;
}

bool TouchSliderWindow::Start(int screenX, int screenY, bool preferLater) {
  // A second call during a slide reports success and changes nothing. Every failure below lowers
  // running_ again, otherwise no later Start would get past this line.
  if (indicatorShown_ || running_) return true;
  running_ = true;
  YzITaskService* tasks = tasks_.Get();
  if (!ServiceByName<YzIEventService>("EventService") || !tasks ||
      !ServiceByName<YzIPropertyService>("PropertyService") ||
      !ServiceByName<YzIGraphicResourceService>("GraphicResourceService")) {
    running_ = false;
    return false;
  }
  RECT area{};
  if (FAILED(GetMainWindowWidgetRect(u"BrowserAreaWidget", &area))) {
    running_ = false;
    return false;
  }
  // WidgetService is the UI thread's: the slide thread gets the handle from here.
  HWND main = GetWidgetHwnd(u"MainWindow");
  mainWindow_ = main;
  // The widget's rectangle is relative to the main window, while the slide window is a popup
  // placed in screen coordinates, so both corners are converted. Without a main window the numbers
  // are used as they are.
  POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
  if (main) MapWindowPoints(main, nullptr, corners, 2);
  pageArea_ = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  // The bar's room is the strip's when the bar shows without its setting, and so is the search
  // dock's, which is hidden for the slide.
  const bool barSetting = ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                          u"client.Window-ShowBookmarkBarWidget", false);
  bool barVisible = false;
  bool dockWasVisible = false;
  auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
  if (factory) barVisible = factory->IsWidgetVisible(u"BookmarkBarWidget") == S_OK;
  if (auto docks = PluginByName<YzIDockManager>("DockManager"); docks && factory) {
    // Asked before the dock is hidden on the next line; asked afterwards, the answer would no
    // longer tell whether its 27 pixels belong to the strip.
    dockWasVisible = docks->IsDockVisible(kSearchDockId) == S_OK;
    docks->SetDockVisible(kSearchDockId, 0);
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    bookmarkBarSetting_ = barSetting;
    searchDockWasVisible_ = dockWasVisible;
  }
  // Screen y grows downwards, so subtracting moves the top edge up and makes the strip taller.
  // With a top of 120, a bar shown without its setting and a visible dock give 120 - 24 - 27 = 69.
  if (!barSetting && barVisible) pageArea_.top -= kBookmarkBarHeight;
  if (dockWasVisible) pageArea_.top -= kSearchDockHeight;
  LoadImages();

  BuildSlides(preferLater);
  // CreateNextSlideImage takes no picture unless this flag is up. It is raised for one direct
  // call, which serves the current tab because that lies at distance zero, and lowered so that the
  // repeating task idles until RunSlidePass raises it.
  picturesWanted_ = true;
  CreateNextSlideImage();
  picturesWanted_ = false;
  // The task bodies each hold this reference, so the object outlives its caller's pointer for as
  // long as a task may still run.
  ComPtr<TouchSliderWindow> self(this);
  PostRepeating(
      tasks, [self] { self->CreateNextSlideImage(); }, kPictureTask, 10);
  {
    // Must come before the slide task is posted: the worker reads the start point as soon as its
    // first pass begins.
    std::lock_guard<std::mutex> guard(lock_);
    startPoint_ = POINT{screenX, screenY};
    motion_.position = motion_.targetPosition = 0;
  }
  PostRepeating(
      tasks, [self] { self->OnMainThreadTick(); }, kTickTask, 100);
  auto slide = ComPtr<YzITask>::Adopt(MakeTask([self] { self->RunSlide(); }));
  tasks->PostTask(slide.Get(), u"TouchSliderWindow.Start", kYzTaskBackground);
  return true;
}

// Fills the list from the active tab's group. Without a manager, an active tab or a group the list
// stays empty and the indexes are zero.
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
      // The index counts entries of the list, not tabs of the group, as tabs that cannot be
      // fetched are skipped. If tab 1 fails and tab 2 is active, current is 1, and that entry's
      // tabIndex is still 2.
      if (tab.Get() == active.Get()) current = int(slides.size());
      slides.push_back(SlideItem{i,
                                 false,
                                 IsCorePage(directories_.Get(), kSiteUpdatesPageKey, TabText(tab.Get(), u"uri")),
                                 IdOf(tab.Get()),
                                 {}});
    }
  }
  // The list was built without the lock, because the calls to the tabs may take time; only the
  // swap and the indexes that belong to it are guarded, so a reader sees both old or both new.
  std::lock_guard<std::mutex> guard(lock_);
  slides_ = std::move(slides);
  motion_.currentIndex = motion_.targetIndex = current;
  motion_.lastIndex = std::max(0, int(slides_.size()) - 1);
  pictureStart_ = current;
  preferLater_ = preferLater;
}

// Brings the browser's active tab in line with the strip's target, then acknowledges the end of a
// pass. The order lets the final target be activated before the worker is allowed to take the
// window away.
void TouchSliderWindow::OnMainThreadTick() {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> activated;
  if (manager && SUCCEEDED(manager->GetCurrentGroupOrFirst(group.Put())) && group)
    group->GetActivatedTab(activated.Put());
  std::u16string tabId;
  {
    // Only the id is copied under the lock. Activating a tab can run other code that comes back to
    // this object, and std::mutex cannot be taken twice by one thread. A pulled page has an empty
    // id, so nothing is activated for it.
    std::lock_guard<std::mutex> guard(lock_);
    if (!slides_.empty())
      tabId = slides_[std::size_t(std::clamp(motion_.targetIndex, 0, int(slides_.size()) - 1))].tabId;
  }
  ComPtr<YzITab> tab;
  if (manager && group && !tabId.empty() && SUCCEEDED(manager->FindTab(tabId.c_str(), tab.Put())) && tab &&
      tab.Get() != activated.Get()) {
    group->SetActiveTab(tab.Get());
    auto parameters = MakeParameters({{u"window-id", u"MainWindow"}});
    if (auto events = ServiceByName<YzIEventService>("EventService"))
      events->FireEvent(u"XmlWidget.Update", u"", parameters.Get(), false, false, nullptr);
  }
  // The tasks are cancelled before the flag is lowered. The worker may start another pass at once
  // and post tasks under the same names, and a later cancel would remove those.
  if (endPending_) {
    if (YzITaskService* tasks = tasks_.Get()) {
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
      // The nearest slide without a picture wins, and preferLater_ settles a tie. Starting at 3
      // the order is 3, 4, 2, 5, 1 with it and 3, 2, 4, 1, 5 without it.
      const bool nearer = chosen < 0 || distance < best || (distance == best && preferLater_ && i > chosen);
      if (nearer) {
        chosen = i;
        best = distance;
      }
    }
    if (chosen >= 0) tabIndex = slides_[std::size_t(chosen)].tabIndex;
  }
  // Nothing is left to fetch, so the repeating task cancels itself.
  if (chosen < 0) {
    if (YzITaskService* tasks = tasks_.Get()) tasks->CancelTask(kPictureTask);
    picturesWanted_ = false;
    return;
  }
  // This return and the ones that follow leave pictureReady unset, so the next run of the task
  // picks the same slide again.
  if (!running_ || !picturesWanted_) return;
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  ComPtr<YzITabGroup> group;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller ||
      FAILED(manager->GetCurrentGroupOrFirst(group.Put())) || !group)
    return;
  ComPtr<YzITab> tab, active;
  if (FAILED(group->GetTab(tabIndex, tab.Put())) || !tab || FAILED(group->GetActiveTab(active.Put())) || !active) return;
  // Only the active tab is asked for a fresh snapshot; the other tabs supply the picture they
  // already hold in their snapshot-image property.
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
  std::shared_ptr<DibImage> copy = picture ? CopySnapshotPicture(picture.Get()) : nullptr;
  std::lock_guard<std::mutex> guard(lock_);
  // The lock was open during the snapshot and the list may have been cleared meanwhile, so the
  // index is checked again. The slide counts as ready even without a picture: the search moves on,
  // and DrawStrip shows the no-preview picture.
  if (chosen < int(slides_.size())) {
    slides_[std::size_t(chosen)].pictureReady = true;
    if (copy) slides_[std::size_t(chosen)].picture = std::move(copy);
  }
}

// RunSlidePass posts this to the UI thread when SlideFrame reports a pull. The new tab gets a
// blank page or the home page, depending on the setting, and is activated at once.
void TouchSliderWindow::OpenPulledNewTab() {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  ComPtr<YzITabGroup> group;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller ||
      FAILED(manager->GetActiveGroup(group.Put())) || !group)
    return;
  const std::u16string uri =
      ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                      u"client.ClientSetting-OpenBlankWhenNewWindow", false)
          ? std::u16string(u"about:blank")
          : ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"app.tab.home-url");
  auto options = MakeParameters({{u"new", u"true"}, {u"activate", u"true"}, {u"reuseblank", u"false"}});
  ComPtr<YzITab> tab;
  controller->OpenUri(uri.c_str(), group.Get(), options.Get(), tab.Put());
}

void TouchSliderWindow::BeginMotion(int startX, int pageStep, DWORD now) {
  std::lock_guard<std::mutex> guard(lock_);
  // The scroll total is handed over by address while lock_ is held, the same lock under which
  // AddScrollDelta changes it.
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
  // The pull state is read before Frame advances the motion, so the frame works with the state the
  // previous one left.
  input.pullNewTab = input.pullNewTab || motion_.PullsNewTab();
  const bool pulled = motion_.Frame(input, &scrollTotal_);
  // The pulled page stands for the tab about to open.
  if (pulled) slides_.push_back(SlideItem{int(slides_.size()), true, false, {}, {}});
  return pulled;
}

std::vector<SlideItem> TouchSliderWindow::Slides() const {
  std::lock_guard<std::mutex> guard(lock_);
  // The copy shares the pictures through their pointers, so it is cheap, and they stay alive for
  // the reader after slides_ is cleared.
  return slides_;
}

TouchSlideMotion TouchSliderWindow::Motion() const {
  std::lock_guard<std::mutex> guard(lock_);
  return motion_;
}

void TouchSliderWindow::OnUiThread(std::function<void()> work) {
  YzITaskService* tasks = tasks_.Get();
  // Without a task service the work is dropped without notice, so nothing may wait for it to have
  // run.
  if (!tasks) return;
  auto task = ComPtr<YzITask>::Adopt(MakeTask(std::move(work)));
  tasks->PostTask(task.Get(), u"TouchSliderWindow.UiThread", kYzTaskUiThread);
}

bool TouchSliderWindow::RightButtonDown() {
  // GetAsyncKeyState reports physical buttons, so with swapped buttons the left one is the user's
  // right. The high bit means the button is down now.
  if (GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_LBUTTON : VK_RBUTTON) & 0x8000) return true;
  const DWORD buttons =
      ReadOwner([](TouchSliderOwner& owner) { return owner.InputStateWord(0) | owner.InputStateWord(1); }, DWORD(0));
  return (buttons & kRightButtonMask) != 0;
}

void TouchSliderWindow::LoadImages() {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  if (!resources) return;
  // The files are loaded into a copy without holding the lock. Images that loaded for an earlier
  // slide are kept, so only the missing ones are read.
  TouchSliderImages images;
  {
    std::lock_guard<std::mutex> guard(lock_);
    images = images_;
  }
  // The decoder gives premultiplied pixels already, which is what the blends want of the gap
  // and of the add-page picture.
  if (!images.background)
    images.background = LoadSkinImage(resources.Get(), u"skin://widget/common/ActionPageBackground.png", true);
  if (!images.gap) images.gap = LoadSkinImage(resources.Get(), u"skin://widget/common/SliderGap.png", false);
  if (!images.noPreview)
    images.noPreview = LoadSkinImage(resources.Get(), u"skin://widget/common/NoPreview.png", true);
  if (!images.addPage) images.addPage = LoadSkinImage(resources.Get(), u"skin://widget/common/PagingAdd.png", false);
  std::lock_guard<std::mutex> guard(lock_);
  images_ = std::move(images);
}

// The distance between two neighbouring pages. An area of 1000 with a gap picture of 40 gives 1000
// + 40 - 18 = 1022, since the page's last 18 columns lie under the gap. It takes lock_, so it must
// not be called while that is held. The result is at least 1, which the back buffer's width relies
// on.
int TouchSliderWindow::PageStep(int areaWidth) const {
  std::lock_guard<std::mutex> guard(lock_);
  return std::max(1, areaWidth + (images_.gap ? images_.gap->width : 0) - kPageEdge);
}

void TouchSliderWindow::SetBarLayoutForTesting(bool bookmarkBarSetting, bool searchDockWasVisible) {
  std::lock_guard<std::mutex> guard(lock_);
  bookmarkBarSetting_ = bookmarkBarSetting;
  searchDockWasVisible_ = searchDockWasVisible;
}

void TouchSliderWindow::SetMotionForTesting(const TouchSlideMotion& motion) {
  std::lock_guard<std::mutex> guard(lock_);
  motion_ = motion;
}

void TouchSliderWindow::DrawGap(DibImage& buffer, const RECT& rect, DibImage* gap) {
  if (!gap) return;
  // The band from 70 to 5 pixels above the picture's bottom is what stretches with the height;
  // everything above it keeps its size.
  DrawNineSlice(buffer, rect, *gap, RECT{20, gap->height - 70, gap->width - 20, gap->height - 5});
}

void TouchSliderWindow::DrawPageEdge(DibImage& buffer, const DibImage& picture, int x, BYTE alpha) {
  // A picture narrower than the edge is used whole, which keeps the source column from going below
  // zero.
  const int edge = std::min(kPageEdge, picture.width);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  AlphaBlend(buffer.dc, x, 0, edge, picture.height, picture.dc, picture.width - edge, 0, edge, picture.height, blend);
}

// The strip: a band of background at the top, then each page near the strip's position with the
// gap after it. Past either end the strip moves at half speed; pulled past the last page it
// shows the page that a release would open.
void TouchSliderWindow::DrawStrip(DibImage& buffer, int width, int height) {
  std::vector<SlideItem> slides;
  TouchSlideMotion motion;
  TouchSliderImages images;
  bool barSetting = false, dockWasVisible = false;
  {
    // Everything the frame needs is copied at once, so one frame never mixes two states, and the
    // pictures stay alive even if the UI thread clears the list while it is drawn.
    std::lock_guard<std::mutex> guard(lock_);
    slides = slides_;
    motion = motion_;
    images = images_;
    barSetting = bookmarkBarSetting_;
    dockWasVisible = searchDockWasVisible_;
  }
  const int step = motion.pageStep;
  const int gapWidth = images.gap ? images.gap->width : 0;
  const int band = (barSetting ? 0 : kBookmarkBarHeight) + (dockWasVisible ? kSearchDockHeight : 0);
  if (images.background)
    DrawTiled(buffer, RECT{0, 0, buffer.width, band}, *images.background,
              RECT{0, 0, images.background->width, images.background->height});

  const int last = int(slides.size()) - 1;
  for (int t = 0; t <= last; ++t) {
    const SlideItem& slide = slides[std::size_t(t)];
    // The page's left edge in the window. With a step of 1022 and a position of 1533, page 1
    // starts at -511 and page 2 at 511, so both are partly visible.
    const int d = int(double(t) * step - motion.position);
    // Pages more than one step away are skipped, except the first page on the right and the last
    // on the left: past the ends these are drawn at half their offset and may still be in view.
    if ((t != last && d < -step) || (t != 0 && d > step)) continue;
    const int top = !barSetting && slide.siteUpdatesPage ? kBookmarkBarHeight : 0;
    DibImage* picture = slide.picture && slide.picture->bits ? slide.picture.get() : nullptr;
    auto drawPage = [&](int x, int pageWidth) {
      if (picture) {
        // Copied at its own scale: the page picture is as large as the page area.
        const int w = std::min(pageWidth, picture->width), h = std::min(height - top, picture->height);
        DrawImageScaled(&buffer, RECT{x, top, x + w, top + h}, picture, RECT{0, 0, w, h}, false,
                        false);
      } else if (images.noPreview) {
        DrawTwentyFiveSlice(buffer, RECT{x, top, x + pageWidth, height}, *images.noPreview, kNoPreviewInsets[0],
                            kNoPreviewInsets[1]);
      }
    };
    // The strip was pulled before the first page: at d = 300 the page starts at 150 and the gap
    // fills the 150 pixels to its left.
    if (t == 0 && d > 0) {
      DrawGap(buffer, RECT{0, 0, d / 2, height}, images.gap.get());
      drawPage(d / 2, width - kPageEdge);
    } else if (t == last && d < 0) {
      const int v = d / 2;
      // With the step made of width, gap and edge, this comes to v + width - 2, the right edge of
      // the page drawn below. For width 1000, gap 40 and d = -200 it is 1022 - 100 - 22 - 2 = 898.
      const int gapLeft = step + v - (gapWidth - kPageEdge) - 2;
      DrawGap(buffer, RECT{gapLeft, 0, gapLeft + step - v, height}, images.gap.get());
      drawPage(v, width - 2);
      if (images.addPage) {
        // The limit stops the add-page picture at the window's left edge, however far the strip is
        // pulled.
        const int left = step + std::max(v, -step);
        DrawTwentyFiveSliceBlended(buffer, RECT{left, 0, left + step - 50, height}, *images.addPage,
                                   kAddPageInsets[0], kAddPageInsets[1]);
      }
    } else {
      // This equals d + width - 18, where the page drawn below ends. The page's missing 18 columns
      // are then laid over the gap by DrawPageEdge, so the order of the three calls matters.
      const int gapLeft = d + step - gapWidth;
      DrawGap(buffer, RECT{gapLeft, 0, gapLeft + gapWidth, height}, images.gap.get());
      drawPage(d, width - kPageEdge);
      if (picture) {
        // Opaque at rest, gone once the strip is 16 pixels off its page.
        const int off = std::min(16, int(std::fabs(double(motion.targetIndex) * step - motion.position)));
        DrawPageEdge(buffer, *picture, gapLeft, BYTE(255 - std::min(off * off, 255)));
      }
    }
  }
}

void TouchSliderWindow::OnPaint(HWND window) {
  PAINTSTRUCT paint{};
  HDC target = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  const int bufferWidth = PageStep(width);
  // The buffer is kept between paints and remade only when the size changes. It is one page step
  // wide, which can exceed the window; only the window's part is copied to the screen, in one go.
  if (!backBuffer_ || backBuffer_->width != bufferWidth || backBuffer_->height != std::max(1, height)) {
    backBuffer_ = std::make_unique<DibImage>();
    backBuffer_->Create(bufferWidth, height);
  }
  DrawStrip(*backBuffer_, width, height);
  BitBlt(target, 0, 0, width, height, backBuffer_->dc, 0, 0, SRCCOPY);
  EndPaint(window, &paint);
}

// The slide's window over the page area, made on the worker thread that paints it; null when
// it cannot be made, and the slide then runs unseen.
HWND TouchSliderWindow::OpenSlideWindow(HWND main, const ComPtr<TouchSliderWindow>& self) {
  // Without the compositor the window composes its own frames, so that none is seen half drawn.
  BOOL composition = FALSE;
  if (FAILED(DwmIsCompositionEnabledDynamic(&composition))) composition = FALSE;
  const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_NOPARENTNOTIFY | (composition ? 0 : WS_EX_COMPOSITED);
  HWND window = CreateWithClass(exStyle, u"TouchSliderWindow", u"TouchSliderWindow",
                                WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, main);
  if (!window) return nullptr;
  sliderWindow_ = window;
  // Margins of -1 extend the compositor's frame over the whole client area.
  const RECT glass{-1, -1, -1, -1};
  SetGlassMargins(&glass);
  // A click on the strip must not take the activation from the main window.
  AddMessageHandler(WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return MA_NOACTIVATE; });
  // Claims the background as erased, as OnPaint covers the whole client area; a separate erase
  // would flicker.
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
  AddMessageHandler(WM_PAINT, [this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
    OnPaint(hwnd);
    return 0;
  });
  // Without touch registration the slide follows the mouse and the owner's touch point.
  RegisterTouchWindowIfPresent(window);
  OnUiThread([self, window] {
    if (auto orders = PluginByName<YzIWindowOrderManager>("WindowOrderManager"))
      orders->AddWindow(ComPtr<YzIHandle>::Adopt(YziHandle::CreateWindow(window)).Get(), kWindowOrder);
  });
  // The window was made without WS_VISIBLE and stays hidden here; RunSlidePass has it shown.
  MoveWindow(window, pageArea_.left, pageArea_.top, pageArea_.right - pageArea_.left, pageArea_.bottom - pageArea_.top,
             FALSE);
  return window;
}

// One pass of the slide: frames at the frame rate, each following the finger or the pointer,
// until the strip rests on a page (or the main window is hidden); then waits for the UI
// thread's tick to acknowledge the end.
void TouchSliderWindow::RunSlidePass(HWND window, HWND main, const ComPtr<TouchSliderWindow>& self) {
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  // Raises the timer resolution so that Sleep(1) in the frame loop really is short; it needs the
  // matching timeEndPeriod after the loop.
  timeBeginPeriod(1);
  const DWORD priority = GetPriorityClass(GetCurrentProcess());
  SetPriorityClass(GetCurrentProcess(), ABOVE_NORMAL_PRIORITY_CLASS);
  const int threadPriority = GetThreadPriority(GetCurrentThread());
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  DwmEnableMMCSSDynamic(TRUE);
  BeginMotion(StartX(), PageStep(int(pageArea_.right - pageArea_.left)), GetTickCount());
  if (window) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    OnUiThread([window] { ShowWindowInZOrder(window, SW_SHOWNOACTIVATE); });
    // Mouse capture belongs to the thread that owns the window, so it is set here on the worker
    // and not with the posted show.
    SetCapture(window);
  }
  picturesWanted_ = true;
  // An abort left over from before must not end this pass at its first check.
  abort_ = false;
  LARGE_INTEGER frequency{}, started{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&started);
  LONGLONG frames = 0;
  while ((!main || IsWindowVisible(main)) && !abort_.exchange(false)) {
    MSG message;
    // At most one message is taken in each turn, so a flood of mouse or touch messages cannot hold
    // up the frames.
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    const bool pressed = RightButtonDown();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    LONGLONG stamp = LastFrameStamp().load();
    // At 10000000 ticks a second, 100000 ticks since the last frame are 10000 microseconds, so the
    // loop waits; 130000 ticks are 13000 and a frame is due. The exchange lets only one slider
    // claim that frame; one that loses waits like one that is early.
    if ((now.QuadPart - stamp) * 1000000 / std::max<LONGLONG>(1, frequency.QuadPart) <= kFrameMicros ||
        !LastFrameStamp().compare_exchange_strong(stamp, now.QuadPart)) {
      Sleep(1);
      continue;
    }
    TouchSlideFrameInput input;
    // Read in one go: the owner may go between two reads.
    const std::optional<POINT> touch = ReadOwner(
        [](TouchSliderOwner& owner) {
          return (owner.InputStateWord(2) & kTouchBit) ? std::optional<POINT>(owner.LastTouchPoint()) : std::nullopt;
        },
        std::optional<POINT>());
    input.touched = touch.has_value();
    POINT pointer{};
    if (touch)
      pointer = *touch;
    else
      GetCursorPos(&pointer);
    input.pressed = pressed;
    input.pointerX = pointer.x;
    input.now = GetTickCount();
    const LONGLONG ticks = now.QuadPart - started.QuadPart;
    // The average since the pass began, not the current rate: 300 frames in 5 seconds give 60. It
    // is 0 for the first frame.
    input.fps = ticks > 0 ? int(frames * frequency.QuadPart / ticks) : 0;
    input.digitizer = GetSystemMetrics(SM_DIGITIZER) != 0;
    if (SlideFrame(input)) OnUiThread([self] { self->OpenPulledNewTab(); });
    ++frames;
    if (window) {
      InvalidateRect(window, nullptr, FALSE);
      // Paints before returning, so the picture is finished when the loop goes on to wait for the
      // compositor.
      UpdateWindow(window);
    }
    DwmFlushDynamic();
    if (Motion().Settled((GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0)) break;
  }
  DwmEnableMMCSSDynamic(FALSE);
  SetThreadPriority(GetCurrentThread(), threadPriority);
  SetPriorityClass(GetCurrentProcess(), priority);
  timeEndPeriod(1);
  // The UI thread's tick acknowledges the end before the pages go.
  endPending_ = true;
  // Messages must be served during the wait: the UI thread may be sending one to this thread's
  // window, and it could not reach its tick before getting an answer.
  while (endPending_) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(1);
  }
}

// Must run on the worker, because Windows lets only the thread that made a window destroy it and
// release its capture.
void TouchSliderWindow::CloseSlideWindow(HWND window) {
  ReleaseCapture();
  ShowWindow(window, SW_HIDE);
  OnUiThread([window] {
    if (auto orders = PluginByName<YzIWindowOrderManager>("WindowOrderManager"))
      orders->RemoveWindow(ComPtr<YzIHandle>::Adopt(YziHandle::CreateWindow(window)).Get());
  });
  Destroy();
  sliderWindow_ = nullptr;
}

// The slide loop on its worker thread: the strip follows the pointer until it rests on a page.
void TouchSliderWindow::RunSlide() {
  HWND main = mainWindow_;
  // Keeps the object alive to the end of the slide, including the window whose paint handler holds
  // a bare this.
  ComPtr<TouchSliderWindow> self(this);
  HWND window = OpenSlideWindow(main, self);
  for (;;) {
    RunSlidePass(window, main, self);
    if (!ReadOwner([](TouchSliderOwner& owner) { return (owner.InputStateWord(2) & kTouchBit) != 0; }, false)) break;
    // The finger still rests on the glass: another pass in the same window.
    if (YzITaskService* tasks = tasks_.Get()) {
      // The tick cancelled both tasks when it ended the last pass. Without posting them again no
      // tabs would be activated, and the next pass would wait for endPending_ forever.
      PostRepeating(
          tasks, [self] { self->OnMainThreadTick(); }, kTickTask, 100);
      PostRepeating(
          tasks, [self] { self->CreateNextSlideImage(); }, kPictureTask, 10);
    }
  }
  if (window) CloseSlideWindow(window);
  MSG message;
  // Serves what is still queued for this thread after the window is gone.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessageW(&message);
    Sleep(0);
  }
  ReadOwner(
      [](TouchSliderOwner& owner) {
        owner.ClearTouchBit();
        return true;
      },
      false);
  // From here Start accepts a new slide, so this comes after the window has been closed and the
  // touch bit cleared.
  running_ = false;
  OnUiThread([self] {
    std::lock_guard<std::mutex> guard(self->lock_);
    // Drops the slides' hold on their page pictures; the skin images stay in images_ for the next
    // slide.
    self->slides_.clear();
  });
}

}  // namespace tab
