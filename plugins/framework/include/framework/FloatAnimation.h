// An animation of one number of a control (a position, an opacity) from a start to a stop
// value over a duration, driven by the module's animation driver (framework/AnimationDriver.h).
// The easing is an interpolation (linear, quadratic, cubic) taken in, out or both ways. Stop
// jumps to the stop value and reports the end; StopAtCurrent leaves the value where it is.
// UI thread.
#pragma once

#include <functional>

#include "framework/AnimationDriver.h"

enum class TAnimationType { In, Out, InOut };
enum class TInterpolationType { Linear, Quadratic, Cubic };

class TFloatAnimation final : public TAnimation {
 public:
  TFloatAnimation() = default;
  ~TFloatAnimation() override;
  TFloatAnimation(const TFloatAnimation&) = delete;
  TFloatAnimation& operator=(const TFloatAnimation&) = delete;

  double Duration = 0.2;  // seconds
  double StartValue = 0;
  double StopValue = 0;
  // Start from the value the property has when the animation starts.
  bool StartFromCurrent = false;
  TAnimationType AnimationType = TAnimationType::In;
  TInterpolationType Interpolation = TInterpolationType::Linear;
  // The animated property.
  std::function<double()> GetValue;
  std::function<void(double)> SetValue;
  std::function<void()> OnFinish;

  // Starts (again) from the beginning on the installed driver; a duration of 0 or less, or no
  // driver, sets the stop value at once.
  void Start();
  void Stop();
  void StopAtCurrent();
  void ProcessTick(double time, double deltaTime) override;
  // The eased share of the way for a share of the time, both in 0..1.
  static double Ease(double share, TAnimationType type, TInterpolationType interpolation);

 private:
  void Finish();

  double elapsed_ = 0;
  double from_ = 0;
};
