#include "BrowserThreadLoop.h"

#include "platform/kernel/time.h"

namespace {

// The secondary button, read from the state of the message being handled: the right one, or
// the left one when the user has swapped them (asked once per process).
bool SecondaryButtonHeld() {
  static const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  return GetKeyState(swapped ? VK_LBUTTON : VK_RBUTTON) < 0;
}

}  // namespace

bool BrowserThreadLoop::LetTimerThrough(UINT_PTR timerId) {
  if (timerId >= kFirstExemptTimer && timerId <= kLastExemptTimer) return true;
  const int throttle = throttle_;
  if (throttle == 0) return true;
  if (throttle == -1) return false;
  const ULONGLONG now = GetTickCount64();
  if (lastTimer_ <= now && now < lastTimer_ + ULONGLONG(unsigned(throttle))) return false;
  lastTimer_ = now;
  return true;
}

void BrowserThreadLoop::Gather(const MSG& message) {
  // A turn with the secondary button held belongs to a gesture, not to scrolling.
  if (SecondaryButtonHeld()) return;
  accumulator_ += SHORT(HIWORD(message.wParam));
  storedWheel_ = message;
}

bool BrowserThreadLoop::TakeQueuedWheel(MSG* message) {
  if (!message || !PeekMessageW(message, nullptr, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE)) return false;
  Gather(*message);
  return true;
}

bool BrowserThreadLoop::AddWheel(const MSG& message) {
  if (message.message != WM_MOUSEWHEEL) return false;
  Gather(message);
  return true;
}

bool BrowserThreadLoop::FlushWheel(MSG* message) {
  const ULONGLONG now = GetTickCount64();
  if (!message || lastFlush_ + kWheelFlushMillis > now || accumulator_ == 0) return false;
  lastFlush_ = now;
  *message = storedWheel_;
  message->message = WM_MOUSEWHEEL;
  message->wParam = (WPARAM(DWORD(accumulator_) << 16)) | LOWORD(storedWheel_.wParam);
  message->time = DWORD(now);
  accumulator_ = 0;
  return true;
}

LRESULT BrowserThreadLoop::ForwardToHost(HWND host, MSG* message) {
  if (!message) return 0;
  const UINT m = message->message;
  const bool keyboard = m >= 0x0100 && m <= 0x0109 && m != WM_KEYDOWN && m != WM_KEYUP;
  const bool mouse = m >= 0x0200 && m <= 0x020D;
  if (!keyboard && !mouse) return 0;
  return SendMessageW(host, kForwardMessage, 0, reinterpret_cast<LPARAM>(message));
}
