/*
 * Holds back a tab's input while pictures are on their way, and keeps track by session of the
 * presses and releases not yet answered. In HeldInput, input and finished pictures both lead to
 * Ready, which hands over the whole queue once Waiting finds no picture left. ButtonsOnTheirWay is
 * shared between threads, so its methods take lock_.
 */
#include "HeldInput.h"

#include <algorithm>
#include <iterator>

namespace engine_standin {

uint64_t HeldInput::PictureAsked(uint32_t now) {
  pictures_[++next_] = now;
  return next_;
}

std::vector<HeldInput::Message> HeldInput::PictureDone(uint64_t ticket, uint32_t now) {
  pictures_.erase(ticket);
  return Ready(now);
}

std::vector<HeldInput::Message> HeldInput::Input(uint32_t now, Message message, bool button) {
  // Once anything is held, even a key or a move queues, or it would overtake the press before it.
  if (held_.empty() && !(button && Waiting(now))) return {std::move(message)};
  held_.push_back(std::move(message));
  return Ready(now);
}

bool HeldInput::Waiting(uint32_t now) {
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    // The unsigned difference stays right when the tick count wraps: asked at 0xFFFFFF00, at 0x100
    // it has waited 512 ms.
    it = now - it->second >= kWaitMs ? pictures_.erase(it) : std::next(it);
  }
  return !pictures_.empty();
}

std::vector<HeldInput::Message> HeldInput::Ready(uint32_t now) {
  if (held_.empty() || Waiting(now)) return {};
  return std::exchange(held_, {});
}

std::vector<HeldInput::Message> HeldInput::Release() {
  pictures_.clear();
  return std::exchange(held_, {});
}

std::optional<uint32_t> HeldInput::UntilGivenUp(uint32_t now) const {
  std::optional<uint32_t> until;
  for (const auto& [ticket, askedAt] : pictures_) {
    const uint32_t waited = now - askedAt;
    // Asked at 1000, a picture has 7000 ms left at 4000.
    const uint32_t left = waited >= kWaitMs ? 0 : kWaitMs - waited;
    until = until ? std::min(*until, left) : left;
  }
  return until;
}

uint64_t ButtonsOnTheirWay::Sent(const std::string& session) {
  std::lock_guard hold(lock_);
  sent_[session].insert(++next_);
  return next_;
}

void ButtonsOnTheirWay::Answered(const std::string& session, uint64_t ticket) {
  {
    std::lock_guard hold(lock_);
    const auto it = sent_.find(session);
    if (it == sent_.end()) return;
    it->second.erase(ticket);
    // An emptied set is removed, as Any and WaitForNone take a session's mere presence to mean
    // something is pending.
    if (it->second.empty()) sent_.erase(it);
  }
  answered_.notify_all();
}

void ButtonsOnTheirWay::Forget(const std::string& session) {
  {
    std::lock_guard hold(lock_);
    sent_.erase(session);
  }
  answered_.notify_all();
}

bool ButtonsOnTheirWay::Any(const std::string& session) const {
  std::lock_guard hold(lock_);
  return sent_.count(session) != 0;
}

bool ButtonsOnTheirWay::WaitForNone(const std::string& session, std::chrono::milliseconds bound) {
  std::unique_lock hold(lock_);
  // Answers for other sessions wake this wait too, so the condition is tested again each time.
  return answered_.wait_for(hold, bound, [&] { return sent_.count(session) == 0; });
}

}  // namespace engine_standin
