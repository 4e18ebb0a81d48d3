#include "framework/TimerService.h"

#include "framework/WindowClass.h"
#include "platform/kernel/time.h"

namespace {

constexpr char16_t kServiceClass[] = u"TMMTimerService";

std::shared_ptr<IFMXTimerService>& RegisteredSlot() {
  static std::shared_ptr<IFMXTimerService> slot;
  return slot;
}

// Runs on the system's timer thread: it only tests the window and posts to it.
void TimerCallback(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  HWND window = reinterpret_cast<HWND>(user);
  if (IsWindow(window)) PostMessageW(window, kTimerTickMessage, timerId, 0);
}

}  // namespace

std::shared_ptr<IFMXTimerService> RegisteredTimerService() { return RegisteredSlot(); }
void SetRegisteredTimerService(std::shared_ptr<IFMXTimerService> service) { RegisteredSlot() = std::move(service); }

TMMTimerService::TMMTimerService() {
  if (RegisterWindowClassOnce(kServiceClass, &TMMTimerService::WindowProc) != TWindowClassRegistration::Failed)
    WindowHandle_ = CreateWindowExW(0, kServiceClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, this);
}

TMMTimerService::~TMMTimerService() {
  while (!TimerData_.empty()) {
    timeKillEvent(TimerData_.back().TimerID);
    TimerData_.pop_back();
  }
  if (WindowHandle_) {
    SetWindowLongPtrW(WindowHandle_, GWLP_USERDATA, 0);
    DestroyWindow(WindowHandle_);
  }
}

UINT_PTR TMMTimerService::CreateTimer(int interval, std::function<void()> timerFunc) {
  if (interval <= 0 || !timerFunc) return 0;
  const MMRESULT id = timeSetEvent(UINT(interval), 0, &TimerCallback, reinterpret_cast<DWORD_PTR>(WindowHandle_),
                                   TIME_PERIODIC);
  if (id == 0) return 0;
  const UINT_PTR handle = HandleCounter_.fetch_add(16) + 16;
  TimerData_.push_back({id, handle, std::move(timerFunc)});
  return handle;
}

bool TMMTimerService::DestroyTimer(UINT_PTR timer) {
  for (auto it = TimerData_.rbegin(); it != TimerData_.rend(); ++it) {
    if (it->TimerHandle != timer) continue;
    const bool killed = timeKillEvent(it->TimerID) == TIMERR_NOERROR;
    TimerData_.erase(std::next(it).base());
    return killed;
  }
  return false;
}

double TMMTimerService::GetTick() { return timeGetTime() / 1000.0; }

void TMMTimerService::OnTick(UINT timerId) {
  for (std::size_t i = TimerData_.size(); i-- > 0;) {
    if (TimerData_[i].TimerID != timerId) continue;
    // A copy: the procedure may destroy its own timer.
    std::function<void()> procedure = TimerData_[i].TimerFunc;
    try {
      procedure();
    } catch (...) {
      // A failing timer procedure ends the walk; the next tick comes as usual.
    }
    return;
  }
}

LRESULT TMMTimerService::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  if (message == kTimerTickMessage) {
    if (auto* service = reinterpret_cast<TMMTimerService*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
      service->OnTick(static_cast<UINT>(wParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TTimer::TTimer() : service_(RegisteredTimerService()) {}
TTimer::TTimer(std::shared_ptr<IFMXTimerService> service) : service_(std::move(service)) {}

TTimer::~TTimer() {
  if (handle_ && service_) service_->DestroyTimer(handle_);
}

void TTimer::SetInterval(int interval) {
  if (interval == interval_) return;
  interval_ = interval;
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void TTimer::Restart() {
  if (handle_ && service_) service_->DestroyTimer(handle_);
  handle_ = 0;
  if (enabled_ && service_) handle_ = service_->CreateTimer(interval_, [this] { DoOnTimer(); });
}

namespace {

// Registers a new multimedia-timer service for one constructor and puts the previous one back.
struct ServiceSwap {
  ServiceSwap() : previous(RegisteredTimerService()) { SetRegisteredTimerService(std::make_shared<TMMTimerService>()); }
  ~ServiceSwap() { SetRegisteredTimerService(previous); }
  std::shared_ptr<IFMXTimerService> previous;
};

std::shared_ptr<IFMXTimerService> OwnService() {
  ServiceSwap swap;
  return RegisteredTimerService();
}

}  // namespace

TMMTimer::TMMTimer() : TTimer(OwnService()) {}
