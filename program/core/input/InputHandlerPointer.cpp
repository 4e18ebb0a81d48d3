// The pointer side of the input handler: mouse gestures recognised from right-button drags over
// the page, button chords (the rocker "LClk + RClk", the right double click, Alt with the left
// button as a middle click), the page's context menu replayed after a right click that made no
// gesture, and wheel chords, with an unbound wheel turned to the window under the pointer.
#include <cmath>

#include "ActionHelpers.h"
#include "InputHandler.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueFunctions.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIPopupFrameManager.h"
#include "core_library/YzITaskService.h"

namespace input {

namespace {

// Matches WM_XBUTTONUP, which OnMouseWheel takes besides the wheel messages to run the chords
// "4Clk" and "5Clk".
constexpr UINT kXButtonUp = 0x20C;
// One name for the waiting context-menu click: ReplayRightClick posts under it, and
// OnRightButtonDown and AfterRightButtonUp cancel by it, so all three must use the same text.
constexpr char16_t kReplayTask[] = u"YzInputHandler.RButtonUp";

// An empty text alone cannot tell a missing PropertyService from an empty setting; `present` does,
// and callers that treat the two differently must pass it.
std::u16string Setting(const char16_t* key, bool* present = nullptr) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (present) *present = static_cast<bool>(properties);
  return properties ? ReadSettingText(properties.Get(), key) : std::u16string();
}

// Without PropertyService gestures are on and touch paging is preferred.
bool IsTouchPagingEnabled() { return Setting(u"client.ClientSetting-TouchPaging") != u"none"; }
// Together with the test above this gives three states: "none" turns gestures off, "true" puts
// touch paging first, and other text, such as "false", keeps gestures on with mouse gestures
// first. StartGesture lets Ctrl swap the two kinds.
bool IsTouchPagingPreferred() {
  bool present;
  const std::u16string value = Setting(u"client.ClientSetting-TouchPaging", &present);
  return !present || value == u"true";
}

bool IsGestureTraceEnabled() {
  bool present;
  const std::u16string value = Setting(u"client.ClientSetting-MouseGestureTrace", &present);
  return !present || value == u"true";
}

// "true" during the profile's first start; without PropertyService it counts as the first.
bool IsFirstBoot() {
  bool present;
  const std::u16string value = Setting(u"app.status.firstboot", &present);
  return !present || value == u"true";
}

// One of the popup frames' windows: a page opened in a window of its own.
bool IsPopupFrameWindow(HWND window) {
  auto frames = PluginByName<YzIPopupFrameManager>("PopupFrameManager");
  INT count = 0;
  // A null window is refused before the loop; otherwise it would match a frame whose window comes
  // back as null.
  if (!window || !frames || FAILED(frames->GetFrameCount(&count))) return false;
  for (INT i = 0; i < count; ++i) {
    HWND frame = nullptr;
    if (SUCCEEDED(frames->GetFrameWindowAt(static_cast<UINT>(i), &frame)) && frame == window) return true;
  }
  return false;
}

// During the first start every press over the page marks the front tab as the first one.
void MarkFirstTab() {
  if (!IsFirstBoot()) return;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  if (tabs && SUCCEEDED(tabs->GetActiveTab(tab.Put())) && tab) tab->SetProperty(u"first-tab", MakeStringVariant(u"").Get());
}

// The right and bottom edges lie outside: with left 0 and right 100, x = 99 is inside and x = 100
// is not. An empty rectangle holds no point.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Foreign is a window that is neither the main window nor a child of it, so a dialog owned by the
// main window counts as foreign too. With no window under the point the answer is false.
bool IsOverForeignWindow(POINT point) {
  HWND under = WindowFromPoint(point);
  HWND main = GetWidgetHwnd(u"MainWindow");
  return under && under != main && !IsChild(main, under);
}

// GetActiveWindow knows just the calling thread's windows, so from another thread this is false
// even while the main window is in front. The first test keeps two null handles from comparing
// equal.
bool IsMainWindowActive() { return GetActiveWindow() && GetActiveWindow() == GetWidgetHwnd(u"MainWindow"); }

// Mouse button messages carry client coordinates, hence the conversion. SendNotifyMessageW does
// not wait for a window of another thread, so a busy page cannot hold up the caller.
void SendClick(HWND target, POINT screen, UINT down, WPARAM downKeys, UINT up) {
  POINT client = screen;
  ScreenToClient(target, &client);
  SendNotifyMessageW(target, down, downKeys, MAKELPARAM(client.x, client.y));
  SendNotifyMessageW(target, up, 0, MAKELPARAM(client.x, client.y));
}

}  // namespace

// The button and wheel lines of the helpers, which saw them in windows this process's hooks
// do not reach: "#RD x y [window]", "#WH x y wParam window".
void InputHandler::RelayPointerLine(const std::u16string& tag, const std::vector<std::u16string>& fields) {
  // A missing field, or one that does not start with a number, reads as 0. "#RD 100 200" thus
  // gives the point (100, 200) and a null window.
  const auto number = [&](std::size_t i, int base) {
    return i < fields.size() ? static_cast<LONG>(std::strtol(tw::Utf16ToUtf8(fields[i]).c_str(), nullptr, base)) : LONG{0};
  };
  if ((tag == u"#WH" || tag == u"#HWH") && fields.size() >= 4) {
    const POINT at{number(0, 10), number(1, 10)};
    // The line is rebuilt as a MSG so that helper wheels take the same path as the process's own.
    // The result in `handled` has no receiver here and is dropped.
    MSG message{reinterpret_cast<HWND>(static_cast<std::uintptr_t>(number(3, 10))),
                tag == u"#WH" ? UINT(WM_MOUSEWHEEL) : UINT(WM_MOUSEHWHEEL), static_cast<WPARAM>(number(2, 10)),
                MAKELPARAM(at.x, at.y), 0, at};
    bool handled = false;
    return OnMouseWheel(message, &handled);
  }
  if (tag == u"#T" && fields.size() >= 2) {
    FireActionEvent(u"XmlWidget.MenuHide", {}, false);
    return OnTouchStart(POINT{number(0, 10), number(1, 10)});
  }
  if (tag == u"#ST" && fields.size() >= 3) {
    FireActionEvent(u"XmlWidget.MenuHide", {}, false);
    // An unknown word gives 0, which matches none of the touch branches in OnMouseMessage: the
    // point is stored there and nothing else happens.
    const UINT pointer = fields[0] == u"down" ? WM_RBUTTONDOWN : fields[0] == u"up" ? WM_RBUTTONUP
                       : fields[0] == u"move" ? WM_MOUSEMOVE : 0;
    bool handled = false;
    return OnMouseMessage(0x240, POINT{number(1, 10), number(2, 10)}, nullptr, &handled, pointer);
  }
  static const std::pair<const char16_t*, UINT> kButtons[] = {
      {u"#LD", WM_LBUTTONDOWN}, {u"#DLD", WM_LBUTTONDBLCLK}, {u"#LU", WM_LBUTTONUP}, {u"#RD", WM_RBUTTONDOWN},
      {u"#DRD", WM_RBUTTONDBLCLK}, {u"#RU", WM_RBUTTONUP}, {u"#MD", WM_MBUTTONDOWN}, {u"#MU", WM_MBUTTONUP}};
  if (fields.size() < 2) return;
  for (const auto& [name, message] : kButtons) {
    if (tag != name) continue;
    const POINT at{number(0, 10), number(1, 10)};
    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(number(2, 16)));
    bool handled = false;
    OnMouseMessage(message, at, window, &handled);
    // The menus are told to hide after the press is handled, so the IsAnyMenuOpen test in
    // OnButtonDown is made first and a press that finds a menu open is not recorded as a chord or
    // a gesture.
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) FireActionEvent(u"XmlWidget.MenuHide", {}, false);
    return;
  }
}

// The right button as this process, the page engines' hooks or the helper program see it.
bool InputHandler::IsRightButtonHeld() const {
  // One source that reports the button down is enough; bit 0x2 of either shared word stands for
  // it. The channel may be missing, and then the local state decides alone.
  return IsRightButtonDown(true) || (channel_ && ((channel_->Word(0).load() | channel_->Word(1).load()) & 0x2));
}

// Gives the trace window, or null when there is nothing to draw: in touch paging, with the setting
// off, without a main window or away from its thread. The window is made at the first need and
// then kept. It takes lock_ itself, and its callers let go of the lock first.
GestureTraceWindow* InputHandler::Trace() {
  HWND main = GetWidgetHwnd(u"MainWindow");
  {
    std::lock_guard hold(lock_);
    if (gestureMode_ != 1) return nullptr;
  }
  if (!main || GetWindowThreadProcessId(main, nullptr) != GetCurrentThreadId() || !IsGestureTraceEnabled()) return nullptr;
  if (!trace_) trace_ = ComPtr<GestureTraceWindow>::Adopt(new GestureTraceWindow());
  return trace_.Get();
}

// pageRect_ is kept in the main window's client coordinates and turned into screen coordinates at
// each call, so moving the window needs no update. If there is no main window, or the first corner
// cannot be converted, the stored numbers come back as they are.
RECT InputHandler::GetPageRect() const {
  RECT rect;
  {
    std::lock_guard hold(lock_);
    rect = pageRect_;
  }
  HWND main = GetWidgetHwnd(u"MainWindow");
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  if (main && ClientToScreen(main, &corners[0])) ClientToScreen(main, &corners[1]);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Overwrites just the modifier keys of the last step; its buttons and wheel stay as the earlier
// messages left them. pending_ must hold at least one step, since back() of an empty container is
// undefined.
void InputHandler::RefreshModifiers() {
  const ChordStep now = CurrentModifierStep();
  std::lock_guard hold(lock_);
  ChordStep& step = pending_.back();
  step.ctrl = now.ctrl;
  step.shift = now.shift;
  step.alt = now.alt;
}

// Sorts the messages to the handlers below. While the handler is suspended or twoPointTouch_ is
// set nothing is passed on, so presses and releases in that time leave pending_ and tracking_ as
// they were.
void InputHandler::OnMouseMessage(UINT message, POINT point, HWND window, bool* handled, UINT extra) {
  if (IsSuspended() || twoPointTouch_) return;
  // The mouse messages the system makes from a touch are not the user's mouse.
  const bool touching = touch_ && touch_->InputStateWord(2) & 0x10000;
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      if (!touching) OnMouseMove(window, point, handled);
      return;
    case WM_LBUTTONDOWN:
      if (!touching) OnButtonDown(window, point, false, false, false, handled);
      return;
    // Releases over the caption or border count as well: a button pressed over the page may be let
    // go there, and its step would otherwise stay marked as pressed.
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      if (!touching) OnButtonUp(window, point, false, false, handled);
      return;
    case WM_LBUTTONDBLCLK:
      return OnButtonDown(window, point, false, true, false, handled);
    case WM_RBUTTONDOWN:
      return OnRightButtonDown(window, point, handled);
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      // The order matters: AfterRightButtonUp looks at `handled` as OnButtonUp leaves it, and runs
      // the double-click chord just when the release has not been used up.
      OnButtonUp(window, point, true, false, handled);
      return AfterRightButtonUp(handled);
    case WM_RBUTTONDBLCLK:
      return OnButtonDown(window, point, true, true, false, handled);
    case WM_MBUTTONDOWN:
      return OnButtonDown(window, point, false, false, true, handled);
    case 0x240:  // a touch relayed from the page engines, as the pointer message it stands for
      if (touch_) touch_->SetLastTouchPoint(point);
      // A touch plays the part of a right-button drag: down starts the gesture, move feeds it, up
      // finishes it. The `touch` flag of OnButtonUp then keeps a short tap from being replayed as
      // a right click.
      if (extra == WM_RBUTTONDOWN) {
        if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
          properties->SetValue(u"client.ClientSetting-Touch", u"1");
        FireActionEvent(u"XmlWidget.MenuHide", {}, false);
        OnTouchStart(point);
      } else if (extra == WM_MOUSEMOVE) {
        OnMouseMove(window, point, handled);
      } else if (extra == WM_RBUTTONUP) {
        OnButtonUp(window, point, true, true, handled);
      }
      return;
    default:
      return;
  }
}

// Tests the suspension itself because RelayPointerLine calls it directly for "#T" lines, without
// passing through OnMouseMessage.
void InputHandler::OnTouchStart(POINT point) {
  if (!IsSuspended() && IsTouchPagingEnabled()) StartGesture(point);
}

void InputHandler::OnMouseHWheel(const MSG& message) {
  if (IsSuspended() || message.message != WM_MOUSEHWHEEL) return;
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    // The task may run after this call has returned, so it holds a reference to the handler and
    // copies of the two parameters, not the caller's message. touch_ is tested when the task runs.
    ComPtr<InputHandler> self(this);
    const WPARAM wParam = message.wParam;
    const LPARAM lParam = message.lParam;
    auto task = ComPtr<YzITask>::Adopt(FunctionTask::Make([self, wParam, lParam] {
                                         if (self->touch_) self->touch_->OnHWheelTask(wParam, lParam);
                                       }).Detach());
    if (task) tasks->PostTask(task.Get(), u"YzInputHandler.HWheel", 0);
  }
  // The sender need not wait for the paging.
  ReplyMessage(TRUE);
}

// A second right press close in time and place to the first waits for its release as the chord
// "RDblClk", and takes back the context menu the first one would replay.
void InputHandler::OnRightButtonDown(HWND window, POINT point, bool* handled) {
  bool doubleClick;
  {
    std::lock_guard hold(lock_);
    doubleClick = bindings_.RightDoubleClickBound() && GetTickCount() - rightDownTime_ < doubleClickTime_ &&
                  std::abs(point.x - rightDownPoint_.x) < doubleClickWidth_ &&
                  std::abs(point.y - rightDownPoint_.y) < doubleClickHeight_;
    if (doubleClick) {
      // The cleared point and time make a third quick press start a new pair. They also keep
      // OnButtonUp from taking the second release as near the press and replaying a right click.
      rightDownPoint_ = {};
      rightDownTime_ = 0;
      rightDoublePending_ = true;
    }
  }
  if (doubleClick) {
    if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kReplayTask);
    *handled = true;
    return;
  }
  OnButtonDown(window, point, true, false, false, handled);
  std::lock_guard hold(lock_);
  // The next press measures its distance and time from these, and OnButtonUp uses the point to
  // decide whether the button was let go where it went down.
  rightDownPoint_ = point;
  rightDownTime_ = GetTickCount();
  rightDoublePending_ = false;
}

void InputHandler::AfterRightButtonUp(bool* handled) {
  std::u16string chord;
  {
    std::lock_guard hold(lock_);
    if (!rightDoublePending_ || *handled) return;
    rightDoublePending_ = false;
    // The step becomes a right double click and nothing else: a left, middle or single right press
    // left in it would change the chord's text and miss the binding. The modifiers refreshed by
    // OnButtonUp stay.
    ChordStep& step = pending_.back();
    step.leftDouble = false;
    step.rightDouble = true;
    step.left = step.right = 0;
    step.middle = false;
    chord = FormatChordText(pending_);
  }
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kReplayTask);
  bool prefix = false;
  if (!RunChord(chord, &prefix)) return;
  *handled = true;
  ReleaseCapture();
  std::lock_guard hold(lock_);
  // Left set, the flag would keep OnMouseMove from starting the next drag.
  gestureConsumed_ = false;
}

// Writes the press into the last chord step, starts a gesture for a right press where one is
// allowed, then tries the chord. A double click arrives here as a press with `doubleClick` set.
void InputHandler::OnButtonDown(HWND window, POINT point, bool right, bool doubleClick, bool middle, bool* handled) {
  RefreshModifiers();
  HWND main = GetWidgetHwnd(u"MainWindow");
  // GA_ROOTOWNER follows owners as well as parents, so windows owned by the main window pass this
  // test and are sorted out later by IsOverForeignWindow. A press elsewhere is not recorded; on a
  // popup frame it just activates that window.
  if (!Inside(GetPageRect(), point) || GetAncestor(WindowFromPoint(point), GA_ROOTOWNER) != main) {
    if (IsPopupFrameWindow(window)) SetActiveWindow(window);
    return;
  }
  MarkFirstTab();
  // Hold-and-go belongs to a left press alone: another button cancels it here, and the left
  // release cancels it in OnButtonUp.
  if (touch_) {
    if (!right && !middle) touch_->StartHoldAndGo(350);
    else touch_->CancelHoldAndGo();
  }
  const bool customize = FindWindowW(u"CustomizeWindow", nullptr) != nullptr;
  const bool menu = IsAnyMenuOpen();
  const bool foreign = IsOverForeignWindow(point);
  bool record;
  bool start = false;
  {
    std::lock_guard hold(lock_);
    if (right && IsTouchPagingEnabled() && !tracking_) {
      record = !menu && (customize ? !foreign : !foreign);
      start = record && !customize;
    } else {
      record = !menu && !foreign;
    }
    // A press that is not recorded also wipes the buttons already in the step, so that a
    // half-built chord does not carry over from the page to a menu or a foreign window.
    ChordStep& step = pending_.back();
    if (!record) {
      step.left = step.right = 0;
      step.middle = step.leftDouble = step.rightDouble = false;
    } else if (middle) {
      step.middle = true;
    } else if (!right) {
      // The numbers keep the order of the presses. With the right button held as 1, a left press
      // becomes 2; alone it is 1. A right press whose release never arrived is dropped first, or a
      // plain left click would read as the rocker.
      if (step.right && !IsRightButtonHeld()) step.right = 0;
      step.left = step.right + 1;
      step.middle = false;
    } else {
      if (step.left && !IsLeftButtonDown(true)) step.left = 0;
      step.right = step.left + 1;
      step.middle = false;
    }
    if (record) {
      step.rightDouble = doubleClick && right;
      step.leftDouble = doubleClick && !right;
      // A double click replaces the single press of the same button, so the step does not name
      // both.
      if (step.rightDouble) step.right = 0;
      if (step.leftDouble) step.left = 0;
    }
  }
  if (start) {
    StartGesture(point);
    *handled = true;
  }
  // The chord must come after StartGesture, which clears gestureConsumed_. In the other order a
  // chord that ran would lose its mark, and the release would go on to finish a gesture or replay
  // the right click.
  RunButtonChord(point, handled);
  // A press stops the page's glide.
  if (touch_ && touch_->IsScrolling()) touch_->ZeroVelocities();
}

// Runs what the step now spells. "Alt + LClk" is fixed and goes out as a middle click to the
// window under the pointer; other texts are looked up by RunChord. When either takes effect
// gestureConsumed_ is set, which stops further strokes and makes a tracked release end without an
// action.
void InputHandler::RunButtonChord(POINT point, bool* handled) {
  std::u16string chord;
  {
    std::lock_guard hold(lock_);
    chord = FormatChordText(pending_);
  }
  if (chord == u"Alt + LClk") {
    *handled = true;
    {
      std::lock_guard hold(lock_);
      gestureConsumed_ = true;
    }
    if (HWND under = WindowFromPoint(point)) SendClick(under, point, WM_MBUTTONDOWN, 0, WM_MBUTTONUP);
    return;
  }
  bool prefix = false;
  if (!RunChord(chord, &prefix)) return;
  *handled = true;
  {
    std::lock_guard hold(lock_);
    gestureConsumed_ = true;
  }
  ReleaseCapture();
}

// Begins a drag from a clean state: both remembered points are set to the start, so neither the
// distance nor the pointer's trail reaches back to an earlier drag.
void InputHandler::StartGesture(POINT point) {
  {
    std::lock_guard hold(lock_);
    tracking_ = true;
    lastPoint_ = lastSeenPoint_ = point;
    strokes_.Clear();
    gestureConsumed_ = false;
    const bool control = IsControlKeyDown();
    // Mode 1 is the mouse gesture, mode 2 touch paging. With touch paging preferred a plain drag
    // gives 2 and a Ctrl drag 1; otherwise a plain drag gives 1 and a Ctrl drag 2. Ctrl is read
    // once, at the start, so pressing it later does not switch the drag.
    gestureMode_ = IsTouchPagingPreferred() ? (control ? 1 : 2) : (control ? 2 : 1);
  }
  ReleaseCapture();
  // With the capture on the main window the drag's moves and its release keep coming when the
  // pointer is over another window of the same thread.
  SetCapture(GetWidgetHwnd(u"MainWindow"));
  bool mouseGesture;
  {
    std::lock_guard hold(lock_);
    mouseGesture = gestureMode_ == 1;
  }
  if (mouseGesture && touch_) touch_->StopTouchScroll();
  if (GestureTraceWindow* trace = Trace()) {
    const RECT page = GetPageRect();
    trace->Show(page.left, page.top, page.right, page.bottom);
  }
}

void InputHandler::OnMouseMove(HWND window, POINT point, bool* handled) {
  const bool menu = IsAnyMenuOpen();
  const bool foreign = IsOverForeignWindow(point);
  const bool enabled = IsTouchPagingEnabled();
  const bool inside = Inside(GetPageRect(), point);
  bool start, step;
  {
    std::lock_guard hold(lock_);
    const bool touching = touch_ && touch_->InputStateWord(2) & 0x10000;
    // A drag can also begin on a move, when the button is held but no press has started one.
    // gestureConsumed_ blocks this, so a chord run with the button still down does not turn into a
    // gesture.
    start = enabled && inside && !gestureConsumed_ && (touching || IsRightButtonHeld()) && !tracking_ && !menu && !foreign;
  }
  if (start) StartGesture(point);
  {
    std::lock_guard hold(lock_);
    // While waiting_ is set the moves are swallowed and add no strokes.
    if (waiting_) {
      *handled = true;
      return;
    }
    // Tested afresh because StartGesture may just have set tracking_. The first move of such a
    // drag adds no stroke: its point equals the remembered ones, so no trail is fetched and
    // RecognizeStep sees no distance.
    step = enabled && tracking_ && !gestureConsumed_ && inside;
  }
  if (!step) return;
  for (const POINT& passed : PointsPassedBefore(point)) RecognizeStep(window, passed);
  RecognizeStep(window, point);
  *handled = true;
}

// The points the pointer passed between the last one the drag gave and `point`, oldest first:
// the system keeps only the last of the moves a busy thread has not taken yet, and a gesture
// drawn meanwhile would come as one stroke from its start to its end, its corners lost. Without
// the last point in the pointer's trail (a long way since), nothing is added.
std::vector<POINT> InputHandler::PointsPassedBefore(POINT point) {
  POINT seen;
  {
    std::lock_guard hold(lock_);
    seen = lastSeenPoint_;
    // Moved on before the trail is searched, so even when the search finds nothing the next call
    // starts from this point.
    lastSeenPoint_ = point;
  }
  if (seen.x == point.x && seen.y == point.y) return {};
  MOUSEMOVEPOINT now{point.x, point.y, 0, 0};
  MOUSEMOVEPOINT trail[64];
  const int count = GetMouseMovePointsEx(sizeof(MOUSEMOVEPOINT), &now, trail, 64, GMMP_USE_DISPLAY_POINTS);
  // The trail comes newest first, with the current point at index 0. If the last seen point is at
  // index 3, the points at 2 and 1 are returned in that order. A failed call returns -1 and skips
  // the loop.
  for (int i = 1; i < count; ++i) {
    if (trail[i].x != seen.x || trail[i].y != seen.y) continue;
    std::vector<POINT> passed;
    for (int j = i - 1; j >= 1; --j) passed.push_back(POINT{trail[j].x, trail[j].y});
    return passed;
  }
  return {};
}

// Turns one pointer position into a stroke if it is far enough from the last recorded one, then
// shows the result: the indicator and scrolling in touch paging, the trace and status text for a
// mouse gesture.
void InputHandler::RecognizeStep(HWND window, POINT point) {
  // While the cabinet covers the page no gesture is drawn over it.
  if (IsCabinetShown()) return;
  bool present;
  const std::u16string rangeText = Setting(u"client.MouseExtension-RecognizedRange", &present);
  if (!present) return;
  // An empty setting means 1 pixel. Text that is no number reads as 0, and then every move that
  // changes the position is recorded.
  const unsigned long range = rangeText.empty() ? 1 : std::wcstoul(std::wstring(rangeText.begin(), rangeText.end()).c_str(), nullptr, 10);
  bool recorded, scroll;
  int mode;
  POINT last;
  {
    std::lock_guard hold(lock_);
    // Measured from the last recorded point, so small moves add up. With a range of 10 and steps
    // of 4 pixels in one direction, the distances 4 and 8 are passed over and 12 makes a stroke. A
    // positive angle points down, as screen y grows downwards.
    const int dx = point.x - lastPoint_.x, dy = point.y - lastPoint_.y;
    if (!dx && !dy) return;
    const double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    recorded = distance >= static_cast<double>(range);
    if (recorded) {
      strokes_.Add({point.x, point.y, static_cast<int>(distance), angle, QuantizeDirection(angle, gestureMode_ == 2)});
      lastPoint_ = point;
    }
    mode = gestureMode_;
    // Scrolling does not wait for the range: in touch paging 2 pixels are enough, even when no
    // stroke is recorded.
    scroll = tracking_ && mode == 2 && distance >= 2.0;
    last = lastPoint_;
  }
  // Touch paging shows the picture of the action the drag would run, and scrolls the page.
  if (mode == 2 && recorded && touch_) touch_->ShowIndicatorFor(MatchGesture(), window);
  if (scroll && touch_) touch_->StartTouchScroll(last);
  if (!recorded || mode == 2) return;
  if (GestureTraceWindow* trace = Trace()) trace->AddPoint(point.x, point.y);
  const std::u16string action = MatchGesture();
  if (!action.empty() && !GetForegroundWindow()) SetForegroundWindow(window);
  std::u16string arrows;
  {
    std::lock_guard hold(lock_);
    arrows = FormatGestureArrows(StrokesToText(strokes_.Normalized()));
  }
  std::u16string text = TranslateText(u"ジェスチャ: %s%s", __FILE__, __LINE__);
  const std::u16string suffix = action.empty() ? std::u16string() : u"(" + action + u")";
  // The first %s takes the arrows and the next one the action in brackets, so the two replacements
  // must stay in this order. Without a match the second placeholder is simply removed.
  if (auto at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, arrows);
  if (auto at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, suffix);
  ShowStatusText(text);
}

// Names the action of the strokes so far, or gives an empty text. It changes nothing, so
// RecognizeStep can ask during the drag for its display and FinishGesture again at the end. Mouse
// gestures are looked up in the bindings as text; an empty drag is not looked up at all.
std::u16string InputHandler::MatchGesture() const {
  std::vector<Stroke> strokes;
  {
    std::lock_guard hold(lock_);
    strokes = strokes_.Normalized();
    if (gestureMode_ != 2) {
      const std::u16string text = StrokesToText(strokes);
      return text.empty() ? std::u16string() : bindings_.LookupGesture(text);
    }
  }
  // Touch paging has fixed shapes; back and forward only with the settings at hand.
  bool present;
  const bool swapped = Setting(u"client.ClientSetting-TouchPagingSwitchHistoryGesture", &present) == u"true";
  return MatchTouchPagingRules(strokes, present, swapped);
}

// True means the action was handed over, not that it succeeded: the result of ExecuteAction is not
// looked at. In touch paging the answer is that of touch_->Finish.
bool InputHandler::FinishGesture() {
  const std::u16string action = MatchGesture();
  if (action.empty()) return false;
  bool paging;
  {
    std::lock_guard hold(lock_);
    paging = gestureMode_ == 2;
  }
  if (paging) return touch_ && touch_->Finish(action);
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return false;
  actions->ExecuteAction(action.c_str(), nullptr);
  return true;
}

// A left release just clears its part of the step. A right release ends the drag and settles who
// gets the click: a chord that already ran, the gesture's action, a scroll to be stopped, or the
// page through ReplayRightClick.
void InputHandler::OnButtonUp(HWND window, POINT point, bool right, bool touch, bool* handled) {
  RefreshModifiers();
  if (!right) {
    if (touch_) touch_->CancelHoldAndGo();
    std::lock_guard hold(lock_);
    pending_.back().left = 0;
    chordActionsSuppressed_ = false;
    return;
  }
  bool tracked, consumed, hadSteps, near;
  {
    std::lock_guard hold(lock_);
    tracked = tracking_ && IsTouchPagingEnabled();
    // The gesture ends with this release: the capture it lets go below is not taken back for a
    // button that, as of this message, still reads held.
    if (tracked) tracking_ = false;
    consumed = gestureConsumed_;
    hadSteps = !strokes_.Empty();
    // lastPoint_ is still the start when no stroke was recorded, the one case in which `near`
    // decides anything. A shift of 4 pixels on an axis is near, 5 is not.
    near = std::abs(point.x - lastPoint_.x) < 5 && std::abs(point.y - lastPoint_.y) < 5;
  }
  if (tracked) {
    ReleaseCapture();
    if (GestureTraceWindow* trace = Trace()) trace->Hide();
    // A chord or wheel action has used this drag: the release is swallowed and neither a gesture
    // nor the context menu follows.
    if (consumed) {
      *handled = true;
    } else {
      *handled = hadSteps;
      // Strokes that match no action still count as handled, so a mistaken gesture opens no menu.
      // FinishGesture must run before the strokes are cleared, since it reads them.
      if (FinishGesture()) *handled = true;
      {
        std::lock_guard hold(lock_);
        strokes_.Clear();
      }
      ShowStatusText(u"");
    }
    {
      std::lock_guard hold(lock_);
      pending_.back().right = 0;
      tracking_ = false;
    }
    if (!*handled && !touch && near) {
      // Near the start a running scroll stops; else the page gets its right click.
      if (touch_ && touch_->IsScrolling()) touch_->StopTouchScroll();
      else ReplayRightClick(window, point);
    }
    *handled = true;
  } else if (!touch) {
    bool nearDown;
    {
      std::lock_guard hold(lock_);
      pending_.back().right = 0;
      tracking_ = false;
      nearDown = std::abs(point.x - rightDownPoint_.x) < 5 && std::abs(point.y - rightDownPoint_.y) < 5;
    }
    // With no drag tracked, as when gestures are turned off, the click is replayed just for the
    // Chromium engine and a release close to the press.
    if (!*handled && nearDown && GetActiveEngineId() == kChromiumEngine) ReplayRightClick(window, point);
  }
  std::lock_guard hold(lock_);
  chordActionsSuppressed_ = false;
}

// The page gets the right click the gesture took from it, so that its context menu still opens.
void InputHandler::ReplayRightClick(HWND window, POINT point) {
  HWND main = GetWidgetHwnd(u"MainWindow");
  HWND target = WindowFromPoint(point);
  const bool frame = IsPopupFrameWindow(window);
  // The click goes to the page area of the main window or to a popup frame; a point that has
  // meanwhile come under another window gets none.
  if ((!Inside(GetPageRect(), point) && !frame) || !target) return;
  if (!frame && target != main && !IsChild(main, target)) return;
  // Looks up the window again when it runs: after the delay something else may lie under the
  // point, and the click must not land there.
  auto replay = [target, point] {
    if (WindowFromPoint(point) == target) SendClick(target, point, WM_RBUTTONDOWN, MK_RBUTTON, WM_RBUTTONUP);
  };
  bool delayed;
  {
    std::lock_guard hold(lock_);
    // The wait is needed just when "RDblClk" is bound, to give a second press the chance to cancel
    // the menu. Otherwise, or without TaskService, the click goes out at once.
    delayed = bindings_.RightDoubleClickBound();
  }
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!delayed || !tasks) return replay();
  tasks->CancelTask(kReplayTask);
  auto task = ComPtr<YzITask>::Adopt(FunctionTask::Make(replay).Detach());
  if (task) tasks->PostDelayedTask(task.Get(), kReplayTask, 150, false);
}

void InputHandler::OnMouseWheel(const MSG& message, bool* handled) {
  if (IsSuspended()) return;
  if (message.message == kXButtonUp) {
    bool prefix = false;
    // The high word tells the buttons apart: 1 is the first extra button, "4Clk", and another
    // value gives "5Clk".
    if (IsMainWindowActive() && RunChord(HIWORD(message.wParam) == 1 ? u"4Clk" : u"5Clk", &prefix)) {
      ReleaseCapture();
      *handled = true;
    }
    return;
  }
  if (message.message != WM_MOUSEWHEEL && message.message != WM_MOUSEHWHEEL) return;
  RefreshModifiers();
  if (touch_) touch_->WheelTurned();
  std::u16string chord;
  {
    std::lock_guard hold(lock_);
    // A wheel turn during the second right press shows that the button is being held, not
    // double-clicked. The press becomes an ordinary held one, so the chord reads as right button
    // with wheel and the release takes the tracked path.
    if (rightDoublePending_) {
      rightDoublePending_ = false;
      tracking_ = true;
      pending_.back().right = 1;
    }
    // The turn is signed: a high word of 0xFF88 is -120. It stays in the step just long enough to
    // build the text, because a wheel has no release that would clear it later.
    pending_.back().wheel = static_cast<SHORT>(HIWORD(message.wParam));
    chord = FormatChordText(pending_);
    pending_.back().wheel = 0;
  }
  if (!PluginByName<YzIActionManager>("ActionManager")) return;
  bool prefix = false;
  if (IsMainWindowActive() && RunChord(chord, &prefix)) {
    *handled = true;
    // The chord's action is what the user asked for: a touch slide under way gives way to it.
    if (touch_ && touch_->Slider()) touch_->Slider()->Abort();
    {
      // The right button may still be down: the mark makes its release end quietly, and the
      // strokes drawn before the wheel turned are thrown away.
      std::lock_guard hold(lock_);
      gestureConsumed_ = true;
      strokes_.Clear();
    }
    ShowStatusText(u"");
    if (GestureTraceWindow* trace = Trace()) trace->Hide();
    return;
  }
  if (touch_) touch_->WheelGesture(0, -static_cast<SHORT>(HIWORD(message.wParam)));
  // An unbound wheel scrolls the window under the pointer, not the one with the focus.
  const POINT at{static_cast<SHORT>(LOWORD(message.lParam)), static_cast<SHORT>(HIWORD(message.lParam))};
  HWND under = WindowFromPoint(at);
  HWND main = GetWidgetHwnd(u"MainWindow");
  // The wheel is passed on when its receiver has the focus or belongs to another root owner than
  // the window under the pointer. If the receiver already is that window the message is left
  // alone, so it is not sent there twice.
  if (under && GetAncestor(under, GA_ROOTOWNER) == main &&
      (message.hwnd == GetFocus() || GetAncestor(message.hwnd, GA_ROOTOWNER) != GetAncestor(under, GA_ROOTOWNER)) &&
      under != message.hwnd) {
    SendNotifyMessageW(under, WM_MOUSEWHEEL, message.wParam, message.lParam);
    *handled = true;
  }
}

// Answers from engineId_ and asks the front tab just while that is empty. An empty answer is not
// kept as a result, so a later call asks again; OnTabEvent renews the value when another tab comes
// to the front.
std::u16string InputHandler::GetActiveEngineId() {
  {
    std::lock_guard hold(lock_);
    if (!engineId_.empty()) return engineId_;
  }
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  if (!tabs || FAILED(tabs->GetActiveTab(tab.Put())) || !tab) return {};
  const std::u16string id = GetTabText(tab.Get(), u"engine-id");
  std::lock_guard hold(lock_);
  if (!id.empty()) engineId_ = id;
  return engineId_;
}

HRESULT InputHandler::OnTabEvent(const std::u16string& id, YzIStringDictionary* parameters) {
  if (!parameters) return E_INVALIDARG;
  // rfind with position 0 tests for a prefix, so an event id may carry more text after the name.
  const bool front = id.rfind(u"Tab.Changed", 0) == 0 && ArgumentText(parameters, u"timing") == u"after" &&
                     ArgumentText(parameters, u"key") == u"z-order";
  const bool group = id.rfind(u"TabManager.Changed", 0) == 0 && ArgumentText(parameters, u"event") == u"SetCurrentGroup";
  if (!front && !group) return S_OK;
  // A scroll under way belongs to the page that was in front: the new one starts at rest, also
  // when its tab cannot be found.
  if (touch_) touch_->Calm();
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  if (!tabs || FAILED(tabs->FindTab(ArgumentText(parameters, u"tab-id").c_str(), tab.Put())) || !tab) return S_OK;
  const std::u16string engine = GetTabText(tab.Get(), u"engine-id");
  std::lock_guard hold(lock_);
  // A tab without an engine id leaves the previous one in place.
  if (!engine.empty()) engineId_ = engine;
  return S_OK;
}

HRESULT InputHandler::OnWindowWidgetEvent(YzIStringDictionary* parameters) {
  if (!parameters) return E_INVALIDARG;
  if (ArgumentText(parameters, u"event") != u"SizeChange" || ArgumentText(parameters, u"timing") != u"after") return S_OK;
  auto browsers = PluginByName<YzIBrowserManager>("BrowserManager");
  if (!browsers) return E_INVALIDARG;
  ComPtr<YzIBrowser> browser;
  browsers->FindBrowser(ArgumentText(parameters, u"window-id").c_str(), browser.Put());
  HWND main = GetWidgetHwnd(u"MainWindow");
  RECT rect;
  // Full screen (no caption): the whole client area shows the page.
  const bool whole = browser && main && !(GetWindowLongW(main, GWL_STYLE) & WS_CAPTION);
  // If the rectangle cannot be read, the former page area stays in use.
  const bool read = whole ? GetClientRect(main, &rect) != FALSE : SUCCEEDED(GetMainWindowWidgetRect(u"BrowserAreaWidget", &rect));
  if (read) SetPageRect(rect);
  return S_OK;
}

// Takes client coordinates of the main window; GetPageRect makes screen coordinates of them.
void InputHandler::SetPageRect(const RECT& clientRect) {
  std::lock_guard hold(lock_);
  pageRect_ = clientRect;
}

}  // namespace input
