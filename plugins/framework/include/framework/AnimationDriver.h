// The animations of the plug-ins' window toolkit and the one driver that advances them: a
// 10 ms multimedia-timer tick (TAniThread) that gives every running animation the clock and the
// time since the last tick; a caret ("caret" style) advances on every 12th tick only. The driver
// runs exactly while it has animations, so an idle strip costs no ticks, and the first tick
// after a pause does not count the pause. UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/TimerService.h"

class TAnimation {
 public:
  virtual ~TAnimation() = default;
  // One step, with the clock reading and the seconds since the previous tick.
  virtual void ProcessTick(double time, double deltaTime) = 0;
  bool Running = false;
  std::u16string StyleName;
  int Tag = 0;
};

class TAniThread final : public TTimer {
 public:
  // Binds to the registered timer service.
  TAniThread();
  void AddAnimation(TAnimation* animation);
  void RemoveAnimation(TAnimation* animation);
  std::size_t Count() const { return AniList_.size(); }
  double DeltaTime() const { return DeltaTime_; }

 private:
  void DoOnTimer() override;

  std::vector<TAnimation*> AniList_;  // not owned: an animation removes itself before it goes
  double Time_ = 0;
  double DeltaTime_ = 0;
};

// The module's animation driver, on a multimedia-timer service of its own, installed on the
// first call; every later call answers the same driver and changes nothing, so that a second
// tab bar (or the cabinet icon bar) can ask for it safely. The module's last window gone
// releases it with the module's other window resources.
TAniThread& InstallAnimationDriver();
// The installed driver, or null before the first installation.
TAniThread* AnimationDriver();
