#include "tabbar/TabScrollBox.h"

#include <algorithm>
#include <cmath>

#include "platform/kernel/time.h"

namespace {

constexpr int kInertiaInterval = 5;
// The view slows by this share of its speed per second, and stops below the least speed.
constexpr double kDecelerationPerSecond = 0.95;
constexpr double kLeastSpeed = 20;
// A move older than this at the release leaves no speed.
constexpr DWORD kStillAfter = 100;

}  // namespace

TTabScrollBox::TTabScrollBox() {
  inertiaTimer_.SetInterval(kInertiaInterval);
  inertiaTimer_.OnTimer = [this] { Tick(); };
}

TTabScrollBox::~TTabScrollBox() { inertiaTimer_.SetEnabled(false); }

double TTabScrollBox::MaxViewportX() const {
  const double content = OnGetContentWidth ? OnGetContentWidth() : Width;
  return std::max(0.0, content - Width);
}

void TTabScrollBox::SetViewportX(double x) {
  x = std::clamp(x, 0.0, MaxViewportX());
  if (x == viewportX_) return;
  const double old = viewportX_;
  viewportX_ = x;
  if (OnViewportPositionChange) OnViewportPositionChange(old, x);
}

bool TTabScrollBox::MouseWheel(int delta) {
  const double before = viewportX_;
  if (MaxViewportX() > 0) {
    StopScrolling();
    SetViewportX(viewportX_ - (delta / 120.0) * (Width / 5));
  }
  if (OnAfterMouseWheel) OnAfterMouseWheel();
  return viewportX_ != before;
}

void TTabScrollBox::AniMouseDown(double x) {
  StopScrolling();
  pressed_ = true;
  moved_ = false;
  pressX_ = lastX_ = x;
  pressViewport_ = viewportX_;
  lastMove_ = timeGetTime();
  velocity_ = 0;
}

void TTabScrollBox::AniMouseMove(double x) {
  if (!pressed_) return;
  const DWORD now = timeGetTime();
  const DWORD elapsed = now - lastMove_;
  if (elapsed > 0) velocity_ = (lastX_ - x) * 1000.0 / elapsed;
  lastX_ = x;
  lastMove_ = now;
  if (x != pressX_) moved_ = true;
  SetViewportX(pressViewport_ + (pressX_ - x));
  if (OnAniMouseMove) OnAniMouseMove();
}

void TTabScrollBox::AniMouseUp(double x) {
  if (!pressed_) return;
  AniMouseMove(x);
  pressed_ = false;
  if (timeGetTime() - lastMove_ > kStillAfter) velocity_ = 0;
  if (!Animation || std::abs(velocity_) < kLeastSpeed) return;
  lastTick_ = timeGetTime();
  SetScrolling(true);
}

void TTabScrollBox::StopScrolling() { SetScrolling(false); }

void TTabScrollBox::SetInterval(int ms) { inertiaTimer_.SetInterval(ms > 0 ? ms : kInertiaInterval); }

void TTabScrollBox::SetScrolling(bool scrolling) {
  if (scrolling == inertiaTimer_.Enabled()) return;
  inertiaTimer_.SetEnabled(scrolling);
  if (!scrolling) velocity_ = 0;
  if (OnScrollingChanged) OnScrollingChanged(scrolling);
}

// One step of the run after a release: the view moves by the speed over the time since the last
// step, the speed decays, and the run ends at an edge or below the least speed.
void TTabScrollBox::Tick() {
  const DWORD now = timeGetTime();
  const double seconds = (now - lastTick_) / 1000.0;
  lastTick_ = now;
  if (seconds <= 0) return;
  const double before = viewportX_;
  SetViewportX(viewportX_ + velocity_ * seconds);
  velocity_ *= std::pow(1 - kDecelerationPerSecond, seconds);
  if (viewportX_ == before || std::abs(velocity_) < kLeastSpeed) StopScrolling();
}
