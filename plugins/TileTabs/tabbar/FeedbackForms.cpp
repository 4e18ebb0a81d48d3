/*
 * Shows two short-lived gesture pictures in layered windows whose colour-key background is left
 * out. The jumping icon runs as a chain: StartHoldAndGo resets everything and starts a timer, the
 * timer shows the window and starts the first jump, each jump starts the next, and the last starts
 * the fade-out, which hides the window. The other window has no animation and is simply placed and
 * shown.
 */
#include "tabbar/FeedbackForms.h"

#include <algorithm>
#include <cmath>

#include "platform/user/display.h"

namespace {

constexpr char16_t kHoldAndGoClass[] = u"THoldAndGoFeedbackForm";
constexpr char16_t kFlickWipeClass[] = u"TFlickWipeFeedbackWindow";
constexpr int kStartDelay = 200;
constexpr double kFadeOutDuration = 0.25;

// Offsets are in pixels from the window's resting place, negative ones upwards; the duration is in
// seconds.
struct Jump {
  double from, to;
  TAnimationType easing;
  double duration;
};
// Up and back, then a smaller hop: 0.45 x 0.35 s and 0.45 x 0.15 s each way.
constexpr Jump kJumps[] = {{40, -40, TAnimationType::Out, 0.45 * 0.35},
                           {-40, 0, TAnimationType::In, 0.45 * 0.35},
                           {0, -10, TAnimationType::Out, 0.45 * 0.15},
                           {-10, 0, TAnimationType::In, 0.45 * 0.15}};

}  // namespace

THoldAndGoFeedbackForm::THoldAndGoFeedbackForm(TTabbarImageRes* imageRes, HWND parentHandle)
    : ImageRes_(imageRes), ParentHandle_(parentHandle) {
  for (std::size_t i = 0; i < jumps_.size(); ++i) {
    TFloatAnimation& jump = jumps_[i];
    jump.StartValue = kJumps[i].from;
    jump.StopValue = kJumps[i].to;
    jump.AnimationType = kJumps[i].easing;
    jump.Interpolation = TInterpolationType::Quadratic;
    jump.Duration = kJumps[i].duration;
    jump.GetValue = [this] { return YPositionOffset_; };
    jump.SetValue = [this](double offset) { SetYPositionOffset(offset); };
    // The four jumps take 2 x 0.1575 + 2 x 0.0675 = 0.45 seconds in all before the fade begins.
    jump.OnFinish = [this, i] {
      if (i + 1 < jumps_.size()) jumps_[i + 1].Start();
      else StartFadeOut();
    };
  }
  FadeoutFloatAnimation_.StartValue = 1;
  FadeoutFloatAnimation_.StopValue = 0;
  FadeoutFloatAnimation_.Duration = kFadeOutDuration;
  FadeoutFloatAnimation_.GetValue = [this] { return opacity_; };
  FadeoutFloatAnimation_.SetValue = [this](double opacity) { SetOpacity(opacity); };
  FadeoutFloatAnimation_.OnFinish = [this] { Hide(); };
  tmStart_.SetInterval(kStartDelay);
  tmStart_.OnTimer = [this] {
    // Switched off at once, so the timer fires a single time per gesture.
    tmStart_.SetEnabled(false);
    jumps_[0].Start();
    if (!Visible()) ShowNoActivate();
  };
}

// The timer and the animations call back into this object, so they are stopped before its members
// go.
THoldAndGoFeedbackForm::~THoldAndGoFeedbackForm() {
  tmStart_.SetEnabled(false);
  for (TFloatAnimation& jump : jumps_) jump.StopAtCurrent();
  FadeoutFloatAnimation_.StopAtCurrent();
}

void THoldAndGoFeedbackForm::StartHoldAndGo(POINT point) {
  Hide();
  if (!CreateHandle(kHoldAndGoClass, WS_EX_LAYERED)) return;
  // The size must be set before the origin is worked out from it. For the point (500, 300) the
  // origin is (468, 244), which puts the bottom edge at 308.
  SetBounds(Left(), Top(), kSize, kSize);
  Origin_ = POINT{point.x - LONG(std::lround(Width() / 2.0)), point.y - Height() + 8};
  if (ParentHandle_) AttachTo(ParentHandle_);
  for (TFloatAnimation& jump : jumps_) jump.StopAtCurrent();
  FadeoutFloatAnimation_.StopAtCurrent();
  // Undoes what an interrupted or finished fade left behind; it needs the handle created above.
  SetOpacity(1);
  YPositionOffset_ = 0;
  SetBounds(Origin_.x, Origin_.y, Width(), Height());
  tmStart_.SetEnabled(true);
}

void THoldAndGoFeedbackForm::SetYPositionOffset(double offset) {
  if (offset == YPositionOffset_) return;
  YPositionOffset_ = offset;
  // With an origin at y 244, an offset of -40 puts the top at 204.
  SetBounds(Left(), int(std::lround(offset + Origin_.y)), Width(), Height());
}

void THoldAndGoFeedbackForm::SetOpacity(double opacity) {
  opacity_ = opacity;
  if (Handle())
    SetLayeredWindowAttributes(Handle(), kFormColourKey, BYTE(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)),
                               LWA_ALPHA | LWA_COLORKEY);
}

void THoldAndGoFeedbackForm::StartFadeOut() {
  FadeoutFloatAnimation_.StopAtCurrent();
  FadeoutFloatAnimation_.Start();
}

bool THoldAndGoFeedbackForm::WindowMessage(UINT message, WPARAM, LPARAM, LRESULT*) {
  // Returning false afterwards leaves the message to the default handling as well.
  if (message == kRestartFadeOut) StartFadeOut();
  return false;
}

void THoldAndGoFeedbackForm::Paint(HDC dc, const RECT& client) {
  PaintOnColourKey(dc, client, ImageRes_ ? ImageRes_->Image(u"HoldAndGoFeedback") : nullptr,
             Gdiplus::Rect(0, 0, client.right, client.bottom));
}

TFlickWipeFeedbackWindow::TFlickWipeFeedbackWindow(TTabbarImageRes* imageRes, HWND parentHandle)
    : ImageRes_(imageRes), ParentHandle_(parentHandle) {
  if (CreateHandle(kFlickWipeClass, WS_EX_LAYERED))
    SetLayeredWindowAttributes(Handle(), kFormColourKey, 255, LWA_COLORKEY);
}

// Does nothing when the constructor could not create the window.
void TFlickWipeFeedbackWindow::ShowAt(POINT tabTopLeft) {
  if (!Handle()) return;
  if (ParentHandle_) AttachTo(ParentHandle_);
  SetBounds(tabTopLeft.x - 1, tabTopLeft.y + 1, kWidth, kHeight);
  ShowNoActivate();
}

void TFlickWipeFeedbackWindow::Paint(HDC dc, const RECT& client) {
  TBitmap* picture = ImageRes_ ? ImageRes_->Image(u"TabCloseFlickWipe") : nullptr;
  // The picture is drawn at its own size from the top-left corner, not stretched to the window.
  const int width = picture ? int(picture->GetWidth()) : 0, height = picture ? int(picture->GetHeight()) : 0;
  PaintOnColourKey(dc, client, picture, Gdiplus::Rect(0, 0, width, height));
}
