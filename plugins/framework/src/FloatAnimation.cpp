#include "framework/FloatAnimation.h"

#include <algorithm>
#include <cmath>

namespace {

double EaseIn(double t, TInterpolationType interpolation) {
  switch (interpolation) {
    case TInterpolationType::Quadratic: return t * t;
    case TInterpolationType::Cubic: return t * t * t;
    case TInterpolationType::Linear: break;
  }
  return t;
}

}  // namespace

TFloatAnimation::~TFloatAnimation() {
  if (TAniThread* driver = AnimationDriver()) driver->RemoveAnimation(this);
}

double TFloatAnimation::Ease(double share, TAnimationType type, TInterpolationType interpolation) {
  const double t = std::clamp(share, 0.0, 1.0);
  switch (type) {
    case TAnimationType::In: return EaseIn(t, interpolation);
    case TAnimationType::Out: return 1 - EaseIn(1 - t, interpolation);
    case TAnimationType::InOut:
      return t < 0.5 ? EaseIn(2 * t, interpolation) / 2 : 1 - EaseIn(2 - 2 * t, interpolation) / 2;
  }
  return t;
}

void TFloatAnimation::Start() {
  from_ = StartFromCurrent && GetValue ? GetValue() : StartValue;
  elapsed_ = 0;
  TAniThread* driver = AnimationDriver();
  if (Duration <= 0 || !driver) {
    Finish();
    return;
  }
  if (SetValue) SetValue(from_);
  Running = true;
  driver->AddAnimation(this);
}

void TFloatAnimation::Stop() {
  if (Running) Finish();
}

void TFloatAnimation::StopAtCurrent() {
  if (!Running) return;
  Running = false;
  if (TAniThread* driver = AnimationDriver()) driver->RemoveAnimation(this);
}

void TFloatAnimation::ProcessTick(double, double deltaTime) {
  if (!Running) return;
  elapsed_ += deltaTime;
  const double share = elapsed_ / Duration;
  if (share >= 1) {
    Finish();
    return;
  }
  if (SetValue) SetValue(from_ + (StopValue - from_) * Ease(share, AnimationType, Interpolation));
}

void TFloatAnimation::Finish() {
  Running = false;
  if (TAniThread* driver = AnimationDriver()) driver->RemoveAnimation(this);
  if (SetValue) SetValue(StopValue);
  if (OnFinish) OnFinish();
}
