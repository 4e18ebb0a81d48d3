#include "ShortcutBindings.h"

#include <algorithm>

namespace input {

std::vector<std::u16string> SplitChordSteps(const std::u16string& chord) {
  std::vector<std::u16string> steps;
  std::size_t start = 0;
  while (start < chord.size()) {
    const std::size_t end = chord.find(u',', start);
    if (end == std::u16string::npos) {
      steps.push_back(chord.substr(start));
      break;
    }
    steps.push_back(chord.substr(start, end - start));
    start = end + 1;
  }
  return steps;
}

void ShortcutBindings::Register(const std::u16string& chord, const std::u16string& action, int kind) {
  if (kind == 2) {
    gestures_[chord] = action;
  } else if (kind == 1) {
    Node* node = &root_;
    for (const auto& step : SplitChordSteps(chord)) {
      auto& next = node->next[step];
      if (!next) next = std::make_unique<Node>();
      node = next.get();
    }
    if (node != &root_) node->action = action;
    if (chord == u"RDblClk") rightDoubleClickBound_ = true;
  }
  auto& pairs = index_[action];
  const bool known = std::any_of(pairs.begin(), pairs.end(),
                                 [&](const Binding& b) { return b.kind == kind && b.chord == chord; });
  if (!known) pairs.push_back({kind, chord});
}

void ShortcutBindings::Unregister(const std::u16string& chord, int kind) {
  if (kind == 2) {
    gestures_.erase(chord);
  } else if (kind == 1) {
    const auto steps = SplitChordSteps(chord);
    if (steps.size() == 1) {
      root_.next.erase(steps.front());
    } else {
      Node* node = &root_;
      for (const auto& step : steps) {
        auto it = node->next.find(step);
        node = it == node->next.end() ? nullptr : it->second.get();
        if (!node) break;
      }
      if (node && node != &root_) node->action.clear();
    }
    if (chord == u"RDblClk") rightDoubleClickBound_ = false;
  }
  for (auto it = index_.begin(); it != index_.end(); ++it) {
    auto& pairs = it->second;
    auto pair = std::find_if(pairs.begin(), pairs.end(),
                             [&](const Binding& b) { return b.kind == kind && b.chord == chord; });
    if (pair == pairs.end()) continue;
    pairs.erase(pair);
    if (pairs.empty()) {
      index_.erase(it);
      break;
    }
  }
}

void ShortcutBindings::Clear(int kindMask) {
  if (kindMask & 2) gestures_.clear();
  else root_.next.clear();
  for (auto it = index_.begin(); it != index_.end();) {
    auto& pairs = it->second;
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [&](const Binding& b) { return (b.kind & kindMask) != 0; }),
                pairs.end());
    it = pairs.empty() ? index_.erase(it) : std::next(it);
  }
}

ShortcutBindings::Found ShortcutBindings::LookupChord(const std::u16string& chord) const {
  Found found;
  if (chord.empty()) return found;
  const Node* node = &root_;
  for (const auto& step : SplitChordSteps(chord)) {
    auto it = node->next.find(step);
    if (it == node->next.end()) return found;
    node = it->second.get();
  }
  if (!node->action.empty()) found.action = node->action;
  else found.prefix = !node->next.empty();
  return found;
}

std::u16string ShortcutBindings::LookupGesture(const std::u16string& gesture) const {
  auto it = gestures_.find(gesture);
  return it == gestures_.end() ? std::u16string() : it->second;
}

std::vector<std::u16string> ShortcutBindings::BoundChords(const std::u16string& action, int kindMask) const {
  std::vector<std::u16string> chords;
  auto it = index_.find(action);
  if (it == index_.end()) return chords;
  for (const auto& b : it->second)
    if (b.kind & kindMask) chords.push_back(b.chord);
  return chords;
}

}  // namespace input
