#include "framework/AnimationDriver.h"

#include <algorithm>

#include "framework/ResourceReleaser.h"
#include "platform/kernel/time.h"

namespace {

constexpr int kTickInterval = 10;
constexpr int kCaretEvery = 12;

// Kept past the process's static destruction, when the windows it would destroy are gone; the
// module's last window releases it (framework/ResourceReleaser.h).
TAniThread*& DriverSlot() {
  static TAniThread* driver = nullptr;
  return driver;
}

void ReleaseDriver() {
  delete DriverSlot();
  DriverSlot() = nullptr;
}

double ClockSeconds() { return timeGetTime() / 1000.0; }

bool IsCaret(const std::u16string& style) {
  if (style.size() != 5) return false;
  const char16_t* caret = u"caret";
  for (std::size_t i = 0; i < 5; ++i) {
    char16_t c = style[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != caret[i]) return false;
  }
  return true;
}

}  // namespace

TAniThread::TAniThread() {
  SetInterval(kTickInterval);
  Time_ = ClockSeconds();
}

void TAniThread::AddAnimation(TAnimation* animation) {
  if (!animation || std::find(AniList_.begin(), AniList_.end(), animation) != AniList_.end()) return;
  AniList_.push_back(animation);
  if (!Enabled()) Time_ = ClockSeconds();
  SetEnabled(true);
}

void TAniThread::RemoveAnimation(TAnimation* animation) {
  AniList_.erase(std::remove(AniList_.begin(), AniList_.end(), animation), AniList_.end());
  SetEnabled(!AniList_.empty());
}

void TAniThread::DoOnTimer() {
  const double now = ClockSeconds();
  DeltaTime_ = now - Time_;
  Time_ = now;
  if (DeltaTime_ <= 0) return;
  for (std::size_t i = AniList_.size(); i-- > 0;) {
    TAnimation* animation = AniList_[i];
    if (animation->Running) {
      if (!IsCaret(animation->StyleName)) animation->ProcessTick(Time_, DeltaTime_);
      else if (++animation->Tag % kCaretEvery == 0) animation->ProcessTick(Time_, DeltaTime_);
    }
    // An animation that removed itself (or others) leaves the walk at the new last entry.
    if (i > AniList_.size()) i = AniList_.size();
  }
}

TAniThread& InstallAnimationDriver() {
  if (!DriverSlot()) {
    const std::shared_ptr<IFMXTimerService> previous = RegisteredTimerService();
    SetRegisteredTimerService(std::make_shared<TMMTimerService>());
    DriverSlot() = new TAniThread();
    SetRegisteredTimerService(previous);
    RegisterReleaseOnLastUse(&ReleaseDriver);
  }
  return *DriverSlot();
}

TAniThread* AnimationDriver() { return DriverSlot(); }
