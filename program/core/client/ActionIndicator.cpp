#include "ActionIndicator.h"

#include <cmath>
#include <memory>

#include "ClientSettings.h"
#include "ClientWidgetFactory.h"
#include "PopupSupport.h"
#include "core_library/ClientHeaders.h"
#include "core_library/FunctionTask.h"
#include "core_library/ScreenDpi.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWidgetFactory.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindow.h"
#include "core_library/YzIWindowOrderManager.h"
#include "platform/kernel/time.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace client {

namespace {

constexpr char16_t kWindowName[] = u"NotificationIndicator";
constexpr char16_t kBoxId[] = u"NotificationIndicator-box";
constexpr char16_t kImageId[] = u"NotificationIndicator-image";
constexpr char16_t kAnimationTask[] = u"NotificationIndicator.Animation";
constexpr char16_t kBackground[] = u"skin://widget/module/Gesture/Background.png";
constexpr int kWindowSize = 240;
constexpr int kParkedPosition = -60000;
constexpr INT kWindowOrder = 150;
constexpr UINT kStepPeriod = 20;
// Far enough ahead that any animation under way is past its end.
constexpr DWORD kForcedEnd = 9999;

ComPtr<YzIWindow> FindIndicatorWindow() {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || FAILED(widgets->Find(kWindowName, found.Put())) || !found) return {};
  return found.As<YzIWindow>();
}

// The parameter's string in a holder of its own (an empty one when it is missing).
RefHolder* ParameterHolder(YzIStringDictionary* parameters, const char16_t* key) {
  ComPtr<YzIString> value;
  if (FAILED(parameters->GetValue(key, value.Put()))) value.Reset();
  return RefHolder::Create(value.Detach());
}

// One picture of the animation for the value x (0 to 1) with the picture's size s. Under the
// "aero" style the box and the picture fade with x; otherwise they show plainly.
void DrawFrame(const std::u16string& image, double x, int size, bool translucent) {
  ComPtr<YzIXmlElement> box = popup::FindElement(kWindowName, kBoxId);
  ComPtr<YzIXmlElement> picture = popup::FindElement(kWindowName, kImageId);
  if (!box || !picture) return;
  if (translucent) {
    const int alpha = IndicatorFrameAlpha(x);
    box->SetTextByName(u"src-id", tw::WideFormat(u"%s?alpha=%02x", kBackground, alpha).c_str());
    picture->SetTextByName(u"src-id", tw::WideFormat(u"%s?alpha=%02x", image.c_str(), alpha).c_str());
    picture->SetSizeByName(u"size", size, size);
  } else {
    box->SetTextByName(u"src-id", kBackground);
    picture->SetTextByName(u"src-id", image.c_str());
    picture->SetSizeByName(u"size", size, size - 1);
  }
  popup::SendWidgetRedraw(u"", kWindowName);
}

}  // namespace

int IndicatorFrameAlpha(double x) { return int(std::sqrt(x) * 255) & ~3; }

int IndicatorSizeCurve(double x) {
  if (x > 0.97) return int(5060 - 4400 * x) / 3;
  if (x > 0.4) return int(4400 * x + 10780) / 57;
  return 220;
}

ActionIndicator::~ActionIndicator() { StopAnimation(); }

HRESULT ActionIndicator::OnShow(YzIStringDictionary* parameters) {
  if (!parameters) return E_FAIL;
  const std::u16string image = DictionaryText(parameters, u"image");
  // The same picture again while it shows does not start it over.
  if (image.empty() || image == image_) return S_OK;
  image_ = image;
  Animate(0, ParseIntOrDefault(ParameterHolder(parameters, u"interval"), 0, 10), true, false);
  return S_OK;
}

HRESULT ActionIndicator::OnHide(YzIStringDictionary* parameters) {
  if (!parameters) return E_FAIL;
  const int start = ParseIntOrDefault(ParameterHolder(parameters, u"start"), 0, 10);
  const int interval = ParseIntOrDefault(ParameterHolder(parameters, u"interval"), 0, 10);
  const bool shrink = GetBoolFromHolder(ParameterHolder(parameters, u"smallen-image"), false);
  const std::u16string image = DictionaryText(parameters, u"image");
  if (!image.empty()) image_ = image;
  Animate(start, interval, false, shrink);
  // So that the next show of this picture animates again.
  image_.clear();
  return S_OK;
}

void ActionIndicator::Animate(int startDelay, int duration, bool appearing, bool shrink) {
  const bool translucent = GetVisualStyleName() == u"aero";
  // Without a delay or a duration the first step draws the last frame.
  const bool immediate = startDelay == 0 && duration == 0;
  const DWORD startTime = immediate ? 0 : timeGetTime() + DWORD(startDelay);
  if (image_.empty()) return;
  // The frames keep the picture the animation started with: a hide empties image_ at once.
  const std::u16string image = image_;
  auto draw = [image, shrink, translucent](double x) {
    DrawFrame(image, x, shrink ? IndicatorSizeCurve(x) : kWindowSize, translucent);
  };
  StartAnimation([this] { ShowWindow(); },
                 [this, draw, startTime, immediate, duration, appearing](DWORD now) {
                   // The difference in 32 bits stays right across the wrap of the clock.
                   const LONG elapsed = LONG(now - startTime);
                   if (!immediate && elapsed < 0) return true;
                   if (!immediate && elapsed < duration) {
                     const double p = double(duration - elapsed) / duration;
                     draw(appearing ? 1 - p : p);
                     return true;
                   }
                   draw(appearing ? 1.0 : 0.0);
                   if (!appearing) ParkWindow();
                   return false;
                 });
}

void ActionIndicator::StartAnimation(std::function<void()> onStart, Step step) {
  if (step_) {
    // The animation under way draws its last frame first.
    Step previous = step_;
    previous(timeGetTime() + kForcedEnd);
    StopAnimation();
  }
  startPending_ = true;
  step_ = std::move(step);
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([this, onStart = std::move(onStart)] {
    if (startPending_) {
      startPending_ = false;
      onStart();
    }
    // The step may start another animation; it runs on a copy of its own.
    Step step = step_;
    if (step && !step(timeGetTime())) {
      StopAnimation();
      // Over: the next animation has nothing to end first.
      step_ = nullptr;
    }
  }));
  if (task) tasks->PostDelayedTask(task.Get(), kAnimationTask, kStepPeriod, true);
}

void ActionIndicator::StopAnimation() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  tasks->CancelTask(kAnimationTask);
  tasks->CancelBackgroundTask(kAnimationTask);
}

void ActionIndicator::ShowWindow() {
  ComPtr<YzIWindow> window = FindIndicatorWindow();
  const bool created = !window;
  if (created) {
    auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
    UnknownPtr factoryObject;
    if (!widgets || FAILED(widgets->Find2(u"XmlWidgetWindow", factoryObject.Put())) || !factoryObject) return;
    auto factory = factoryObject.As<YzIWidgetFactory>();
    ComPtr<YzIWidget> widget;
    if (!factory || FAILED(factory->CreateWidget(kWindowName, kWindowName, widget.Put())) || !widget) return;
    window = widget.As<YzIWindow>();
    if (!window) return;
  }
  ComPtr<YzIHandle> handle;
  if (FAILED(window->GetHandle(handle.Put())) || !handle) return;
  const HWND hwnd = GetHwndFromWindow(window.Get());
  if (created) {
    // A borderless overlay that never takes the focus from the page.
    if (SUCCEEDED(window->BeginUpdate(kWindowName))) {
      window->SetWindowKind(256);
      window->EndUpdate(kWindowName);
    }
    if (hwnd) SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
    if (auto order = PluginByName<YzIWindowOrderManager>("WindowOrderManager"))
      order->AddWindow(handle.Get(), kWindowOrder);
  }
  PlaceWindow();
  if (hwnd) ShowWindowInZOrder(hwnd, SW_SHOW);
}

void ActionIndicator::PlaceWindow() {
  const HWND indicator = GetHwndFromWindow(FindIndicatorWindow().Get());
  if (!indicator || !GetWidgetHwnd(u"MainWindow")) return;
  const int width = ScaleByDpi(kWindowSize), height = width;
  const RECT area = popup::GetElementScreenRect(u"MainWindow", u"DockVBox", true);
  MoveWindow(indicator, (area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2, width, height, TRUE);
}

void ActionIndicator::ParkWindow() {
  StopAnimation();
  ComPtr<YzIWindow> window = FindIndicatorWindow();
  if (!window) return;
  if (const HWND hwnd = GetHwndFromWindow(window.Get()))
    MoveWindow(hwnd, kParkedPosition, kParkedPosition, kWindowSize, kWindowSize, TRUE);
  window->SetVisible(false);
}

}  // namespace client
