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
  if (held_.empty() && !(button && Waiting(now))) return {std::move(message)};
  held_.push_back(std::move(message));
  return Ready(now);
}

bool HeldInput::Waiting(uint32_t now) {
  for (auto it = pictures_.begin(); it != pictures_.end();) {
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
    const uint32_t left = waited >= kWaitMs ? 0 : kWaitMs - waited;
    until = until ? std::min(*until, left) : left;
  }
  return until;
}

}  // namespace engine_standin
