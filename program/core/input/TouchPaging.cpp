#include "TouchPaging.h"

#include <cmath>

#include "ActionHelpers.h"
#include "ChromiumBrowser.h"
#include "TabModelSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/SystemInfo.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITaskService.h"
#include "platform/gdi/icon.h"
#include "platform/user/keyboard_layout.h"
#include "platform/user/synthetic_input.h"

namespace input {

namespace {

constexpr DWORD kTouchBit = 0x10000;
constexpr char16_t kScrollTask[] = u"YzInputHandler.TouchScroll";
constexpr char16_t kHoldTask[] = u"YzInputHandler.StartHoldAndGo";

// A "true"/"false" setting; `absent` when unset or another text, `noService` without PropertyService.
bool Flag(const char16_t* key, bool absent, bool noService) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  return properties ? ReadSettingFlag(properties.Get(), key, absent) : noService;
}

void Post(const char16_t* name, std::function<void()> body, UINT delay = 0, bool repeat = false) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  auto task = ComPtr<YzITask>::Adopt(FunctionTask::Make(std::move(body)).Detach());
  if (!tasks || !task) return;
  if (delay || repeat) tasks->PostDelayedTask(task.Get(), name, delay, repeat);
  else tasks->PostTask(task.Get(), name, 0);
}

void Cancel(const char16_t* name) {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(name);
}

ComPtr<YzIBrowser> ActiveBrowser() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  if (!tabs || FAILED(tabs->GetActiveTab(tab.Put())) || !tab) return {};
  return GetTabBrowser(tab.Get());
}

// The active tab's page has history that way.
bool CanNavigateHistory(bool forward) {
  ComPtr<YzIBrowser> browser = ActiveBrowser();
  ComPtr<IUnknown> value;
  if (!browser || FAILED(browser->GetProperty(forward ? u"__forward-history" : u"__back-history", value.Put())) || !value)
    return false;
  ComPtr<YzIArray> list;
  UINT count = 0;
  return SUCCEEDED(value->QueryInterface(__uuidof(YzIArray), reinterpret_cast<void**>(list.Put()))) && list &&
         SUCCEEDED(list->GetCount(&count)) && count > 0;
}

int BrowserNumber(YzIBrowser* browser, LPCWSTR name) {
  const std::u16string text = tab::BrowserText(browser, name);
  return text.empty() ? 0 : static_cast<int>(std::strtol(tw::Utf16ToUtf8(text).c_str(), nullptr, 10));
}

bool RunAction(LPCWSTR name) {
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (actions) actions->ExecuteAction(name, nullptr);
  return static_cast<bool>(actions);
}

}  // namespace

TouchPaging::TouchPaging(HelperChannel* channel, Reads reads)
    : channel_(channel), reads_(std::move(reads)), slider_(ComPtr<tab::TouchSliderWindow>::Adopt(new tab::TouchSliderWindow(this))) {}

TouchPaging::~TouchPaging() {
  if (slider_) slider_->DetachOwner();
  Cancel(kScrollTask);
  Cancel(kHoldTask);
  Cancel(u"InputHandler.FireGesture");
}

POINT TouchPaging::LastTouchPoint() {
  std::lock_guard hold(lock_);
  return touchPoint_;
}

DWORD TouchPaging::InputStateWord(int index) { return channel_ && index >= 0 && index < 3 ? channel_->Word(index).load() : 0; }

void TouchPaging::ClearTouchBit() {
  if (channel_) channel_->Word(2).fetch_and(~kTouchBit);
}

void TouchPaging::SetLastTouchPoint(POINT point) {
  std::lock_guard hold(lock_);
  touchPoint_ = point;
}

void TouchPaging::NoteTouchContact(bool down) {
  if (!down) return ClearTouchBit();
  if (channel_) channel_->Word(2).store(kTouchBit);
  slider_->TakeStartPointFromTouch();
}

void TouchPaging::ResetSliderTotal() { slider_->AddScrollDelta(-slider_->GetScrollDelta()); }

bool TouchPaging::StartTouchScroll(POINT point) {
  if (slider_->IsSliding() || !ServiceByName<YzITaskService>("TaskService")) return false;
  ResetSliderTotal();
  {
    std::lock_guard hold(lock_);
    if (running_) return false;
    running_ = fling_ = true;
    accumulatedX_ = accumulatedY_ = velocityX_ = velocityY_ = 0;
    last_ = point;
    scrolled_ = {};
    verticalTravel_ = horizontalTravel_ = 0;
  }
  // Without a reference: the task is cancelled before the object goes.
  Post(kScrollTask, [this] { TouchScrollTick(); }, 10, true);
  return true;
}

void TouchPaging::StopTouchScroll() {
  Cancel(kScrollTask);
  std::lock_guard hold(lock_);
  running_ = fling_ = false;
  velocityX_ = velocityY_ = 0;
}

bool TouchPaging::IsScrolling() const {
  std::lock_guard hold(lock_);
  return running_;
}

void TouchPaging::ZeroVelocities() {
  std::lock_guard hold(lock_);
  velocityX_ = velocityY_ = 0;
}

void TouchPaging::Calm() {
  std::lock_guard hold(lock_);
  running_ = fling_ = false;
  velocityX_ = velocityY_ = 0;
}

void TouchPaging::WheelTurned() {
  std::lock_guard hold(lock_);
  running_ = false;
}

// The pointer's travel since the last tick as page pixels, the glide after the release, and
// whether the sideways travel outweighs the vertical one (the slider takes over then). False
// when the scroll has come to rest.
bool TouchPaging::ComputeTick(TickStep* step, bool* slide) {
  const bool held = reads_.touching() || reads_.rightHeld();
  POINT p{};
  if (reads_.touching()) p = LastTouchPoint();
  else GetCursorPos(&p);
  std::lock_guard hold(lock_);
  if (!held && std::abs(velocityX_) < 0.5 && std::abs(velocityY_) < 0.5) return false;
  if (held) {
    accumulatedX_ += last_.x - p.x;
    accumulatedY_ += last_.y - p.y;
    verticalTravel_ += std::abs(last_.y - p.y);
    const double dx = accumulatedX_ - scrolled_.x, dy = accumulatedY_ - scrolled_.y;
    velocityX_ = std::abs(dx) > 1 ? dx * 0.5 : 0;
    velocityY_ = std::abs(dy) > 1 ? dy * 0.5 : 0;
    if (velocityY_ > 5) fling_ = true;
  } else {
    velocityX_ *= 0.98;
    velocityY_ *= 0.98;
    accumulatedX_ += velocityX_;
    accumulatedY_ += velocityY_;
    fling_ = false;
  }
  last_ = p;
  step->ix = static_cast<int>(std::lround(velocityX_ + carryX_));
  step->iy = static_cast<int>(std::lround(velocityY_ + carryY_));
  carryX_ = (velocityX_ - step->ix + carryX_) * 0.75;
  carryY_ = (velocityY_ - step->iy + carryY_) * 0.75;
  step->at = last_;
  horizontalTravel_ += step->ix;
  *slide = std::abs(horizontalTravel_) > std::abs(verticalTravel_);
  if (*slide) verticalTravel_ = horizontalTravel_ = 0;
  return true;
}

void TouchPaging::TouchScrollTick() {
  TickStep step;
  bool slide = false;
  if (!ComputeTick(&step, &slide)) return StopTouchScroll();
  if (slide) ScrollTouchSlider(step.at, 0, step.ix > 0);
  std::u16string sideways;
  for (const Stroke& s : reads_.strokes())
    if (s.direction != u'U' && s.direction != u'D') sideways += s.direction;
  // A drag with a sideways or slanted stroke is a shape, not a scroll.
  if (!sideways.empty() || !Flag(u"client.ClientSetting-TouchPagingRButtonScroll", true, true)) {
    std::lock_guard hold(lock_);
    velocityX_ = velocityY_ = 0;
    step.scroll = false;
  }
  ScrollPage(step);
}

// Moves the page by the tick's pixels; a page that cannot move sideways hands the sideways travel
// to the slider, and one that cannot move down loses its glide.
void TouchPaging::ScrollPage(const TickStep& step) {
  ComPtr<YzIBrowser> browser = ActiveBrowser();
  if (!browser) return;
  const int x0 = BrowserNumber(browser.Get(), u"scroll-pos-x"), y0 = BrowserNumber(browser.Get(), u"scroll-pos-y");
  if (step.scroll) {
    auto parameters = tab::MakeParameters({{u"x", tw::Utf8ToUtf16(std::to_string(step.ix))},
                                           {u"y", tw::Utf8ToUtf16(std::to_string(step.iy))}});
    ComPtr<IUnknown> result;
    browser->ExecuteCommand(u"scrollby", parameters.Get(), result.Put());
  }
  const int x1 = BrowserNumber(browser.Get(), u"scroll-pos-x"), y1 = BrowserNumber(browser.Get(), u"scroll-pos-y");
  bool slide = false;
  POINT at;
  {
    std::lock_guard hold(lock_);
    if (x0 == x1) {
      horizontalTravel_ += step.ix;
      velocityX_ = 0;
      slide = std::abs(horizontalTravel_) > std::abs(verticalTravel_);
      if (slide) verticalTravel_ = horizontalTravel_ = 0;
    } else {
      horizontalTravel_ = 0;
    }
    if (y0 == y1) velocityY_ = 0;
    scrolled_.x += step.ix;
    scrolled_.y += step.iy;
    at = last_;
  }
  if (slide) ScrollTouchSlider(at, 0, step.ix > 0);
}

bool TouchPaging::ScrollTouchSlider(POINT point, int delta, bool forward) {
  if (slider_->IsSliding()) {
    slider_->AddScrollDelta(delta);
    return false;
  }
  bool wasRunning;
  {
    std::lock_guard hold(lock_);
    // A vertical fling keeps sideways turns away.
    if (fling_ && std::abs(last_.y - point.y) > 16) return false;
    wasRunning = std::exchange(running_, false);
    if (wasRunning) fling_ = false;
  }
  if (wasRunning) Cancel(kScrollTask);
  if (!ServiceByName<YzITaskService>("TaskService")) return true;
  slider_->AddScrollDelta(delta);
  if (delta == 0 || std::abs(slider_->GetScrollDelta()) >= 360) {
    SetFocus(GetWidgetHwnd(u"MainWindow"));
    slider_->Start(point.x, point.y, forward);
  }
  return true;
}

void TouchPaging::HideActionIndicator(int interval, bool shrink) {
  if (shrink)
    FireActionEvent(u"TouchPaging.HideActionIndicator",
                    {{u"start", u"0"}, {u"interval", tw::Utf8ToUtf16(std::to_string(interval))}, {u"smallen-image", u"true"}},
                    true);
  else
    FireActionEvent(u"TouchPaging.HideActionIndicator",
                    {{u"start", u"0"}, {u"interval", tw::Utf8ToUtf16(std::to_string(interval))}}, true);
}

void TouchPaging::ShowIndicatorFor(const std::u16string& action, HWND window) {
  bool first;
  {
    std::lock_guard hold(lock_);
    if (action.empty()) {
      if (shownAction_.empty()) return;
      shownAction_.clear();
    } else {
      if (action == shownAction_) return;
      first = shownAction_.empty();
      shownAction_ = action;
    }
  }
  if (action.empty()) {
    HideActionIndicator(150, false);
    slider_->SetIndicatorShown(false);
    return;
  }
  if (!GetForegroundWindow()) SetForegroundWindow(window);
  if (!ServiceByName<YzIEventService>("EventService")) return;
  const bool halfway = (action == u"GoBack" && !CanNavigateHistory(false)) ||
                       (action == u"GoForward" && !CanNavigateHistory(true));
  const std::u16string image = u"skin://widget/module/Gesture/" + action + (halfway ? u"Halfway.png" : u".png");
  FireActionEvent(u"TouchPaging.ShowActionIndicator", {{u"image", image}, {u"interval", first ? u"150" : u"0"}}, true);
  slider_->SetIndicatorShown(true);
}

bool TouchPaging::Finish(const std::u16string& action) {
  if (!ServiceByName<YzITaskService>("TaskService")) return false;
  const bool ok = (action != u"GoBack" && action != u"GoForward") || CanNavigateHistory(action == u"GoForward");
  ComPtr<tab::TouchSliderWindow> slider = slider_;
  Post(u"InputHandler.FireGesture", [this, slider, ok] {
    ResetSliderTotal();
    HideActionIndicator(ok ? 500 : 150, ok);
    slider->SetIndicatorShown(false);
  });
  return RunAction(action.c_str());
}

bool TouchPaging::WheelGesture(int dx, int dy) {
  bool closed;
  {
    std::lock_guard hold(lock_);
    closed = wheel_.Turn(dx, dy, timeGetTime());
  }
  if (!closed) return false;
  ResetSliderTotal();
  if (!ServiceByName<YzIEventService>("EventService")) return false;
  if (reads_.mode() == 2) HideActionIndicator(500, true);
  if (!RunAction(u"Close")) return false;
  slider_->SetIndicatorShown(false);
  return true;
}

void TouchPaging::OnHWheelTask(WPARAM wParam, LPARAM lParam) {
  const int delta = static_cast<SHORT>(HIWORD(wParam));
  const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<LONG>(static_cast<LONG_PTR>(lParam) >> 16)};
  if (!Flag(u"client.ClientSetting-TouchPagingWheelGesture", false, true)) return;
  if (!WheelGesture(delta, 0)) ScrollTouchSlider(at, delta, delta > 0);
}

void TouchPaging::StartHoldAndGo(int delay) {
  if (!ServiceByName<YzITaskService>("TaskService") || !ServiceByName<YzIPropertyService>("PropertyService")) return;
  if (!delay || !Flag(u"client.ClientSetting-EnableHoldAndGo", false, false)) return;
  std::shared_ptr<HoldRecord> record;
  {
    std::lock_guard hold(lock_);
    if (!hold_) hold_ = std::make_shared<HoldRecord>();
    GetCursorPos(&hold_->start);
    hold_->cancelled = false;
    record = hold_;
  }
  CURSORINFO cursor{sizeof cursor};
  // Only over a link, where the pointer is the hand.
  if (!GetCursorInfo(&cursor) || cursor.hCursor != LoadCursorW(nullptr, IDC_HAND)) return;
  Post(kHoldTask, [this, record] { HoldAndGo(record); }, static_cast<UINT>(delay));
}

void TouchPaging::CancelHoldAndGo() {
  {
    std::lock_guard hold(lock_);
    if (hold_) hold_->cancelled = true;
  }
  Cancel(kHoldTask);
}

// The press held still on a link: the next tab the page opens for it stays behind, and the press
// ends as a middle click (or, without that path, as a Shift-click) on the link.
void TouchPaging::HoldAndGo(const std::shared_ptr<HoldRecord>& record) {
  POINT start;
  {
    std::lock_guard hold(lock_);
    if (record->cancelled) return;
    start = record->start;
  }
  POINT p{};
  GetCursorPos(&p);
  if (static_cast<int>(std::hypot(p.x - start.x, p.y - start.y)) > 3) return;
  HWND under = WindowFromPoint(p);
  const RECT page = reads_.pageRect();
  if (!under || (GetWindowLongW(under, GWL_STYLE) & WS_POPUP) || p.x < page.left || p.x >= page.right || p.y < page.top ||
      p.y >= page.bottom)
    return;
  FireActionEvent(u"HoldAndGo.Start",
                  {{u"mouse-x", tw::Utf8ToUtf16(std::to_string(p.x))}, {u"mouse-y", tw::Utf8ToUtf16(std::to_string(p.y))}},
                  true);
  ComPtr<YzIBrowser> browser = ActiveBrowser();
  if (!browser) return;
  if (IsSiteUpdatesPageUrl(tab::BrowserText(browser.Get(), u"uri"))) {
    ComPtr<IUnknown> result;
    browser->ExecuteCommand(u"Reload", nullptr, result.Put());
  }
  // The tab the page opens for the held link stays behind the one the user is reading; the
  // controller's next "NewTab" puts the mode back.
  if (auto tabs = PluginByName<YzITabManager>("TabManager")) {
    ComPtr<YzITabController> controller;
    if (SUCCEEDED(tabs->GetTabController(controller.Put())) && controller) controller->SetControllerMode(2);
  }
  if (IsInternetExplorerVersionAtLeast(7, 0, 0)) {
    POINT client = p;
    ScreenToClient(under, &client);
    PostMessageW(under, WM_LBUTTONUP, 0, -1);
    PostMessageW(under, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(client.x, client.y));
    PostMessageW(under, WM_MBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    return;
  }
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  inputs[0].mi.dwExtraInfo = static_cast<ULONG_PTR>(GetMessageExtraInfo());
  if (IsShiftKeyDown()) {
    SendInput(1, inputs, sizeof(INPUT));
    return;
  }
  keybd_event(VK_SHIFT, static_cast<BYTE>(MapVirtualKeyW(VK_SHIFT, 0)), 0, 0);
  inputs[1].type = INPUT_KEYBOARD;
  inputs[1].ki.wVk = VK_SHIFT;
  inputs[1].ki.dwFlags = KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP;
  inputs[1].ki.dwExtraInfo = static_cast<ULONG_PTR>(GetMessageExtraInfo());
  SendInput(2, inputs, sizeof(INPUT));
}

}  // namespace input
