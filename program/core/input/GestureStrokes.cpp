#include "GestureStrokes.h"

#include <algorithm>

#include "core_library/TextTranslation.h"

namespace input {

namespace {

constexpr double kPi8 = 0.39269908169872414, kPi4 = 0.7853981633974483, k3Pi8 = 1.1780972450961724,
                 k5Pi8 = 1.9634954084936207, k3Pi4 = 2.356194490192345, k7Pi8 = 2.748893571891069;

void AppendMerged(std::vector<Stroke>& strokes, const Stroke& stroke) {
  if (!strokes.empty() && strokes.back().direction == stroke.direction) strokes.back().length += stroke.length;
  else strokes.push_back(stroke);
}

}  // namespace

char16_t QuantizeDirection(double angle, bool eightDirections) {
  if (!eightDirections) {
    if (angle <= -k3Pi4) return u'L';
    if (angle <= -kPi4) return u'U';
    if (angle <= kPi4) return u'R';
    if (angle <= k3Pi4) return u'D';
    return u'L';
  }
  if (angle <= -k7Pi8) return u'L';
  if (angle <= -k5Pi8) return u'7';
  if (angle <= -k3Pi8) return u'U';
  if (angle <= -kPi8) return u'9';
  if (angle <= kPi8) return u'R';
  if (angle <= k3Pi8) return u'3';
  if (angle <= k5Pi8) return u'D';
  if (angle <= k7Pi8) return u'1';
  return u'L';
}

void GestureStrokes::Add(const GesturePoint& point) {
  AppendMerged(runs_, {point.direction, point.length});
  total_ += point.length;
  ++count_;
}

void GestureStrokes::Clear() {
  runs_.clear();
  total_ = 0;
  count_ = 0;
}

std::vector<Stroke> GestureStrokes::Normalized() const {
  std::vector<Stroke> cleaned;
  if (runs_.empty()) return cleaned;
  const long long threshold = std::min<long long>(total_ / static_cast<long long>(runs_.size()) / 3, 100);
  for (const Stroke& run : runs_)
    if (run.length >= threshold) AppendMerged(cleaned, run);
  return cleaned;
}

std::u16string StrokesToText(const std::vector<Stroke>& strokes) {
  std::u16string text;
  for (const Stroke& stroke : strokes) text += stroke.direction;
  return text;
}

std::u16string FormatGestureArrows(const std::u16string& text) {
  static constexpr struct {
    char16_t letter;
    const char16_t* arrow;
  } kArrows[] = {{u'D', u"↓"}, {u'U', u"↑"}, {u'L', u"←"}, {u'R', u"→"},
                 {u'1', u"↙"}, {u'3', u"↘"}, {u'7', u"↖"}, {u'9', u"↗"}};
  std::u16string arrows;
  for (char16_t c : text)
    for (const auto& entry : kArrows)
      if (entry.letter == c) arrows += TranslateText(entry.arrow, __FILE__, __LINE__);
  return arrows;
}

}  // namespace input
