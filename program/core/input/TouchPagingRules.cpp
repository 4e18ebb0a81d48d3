// The fixed shapes of touch paging and the wheel swipe.
#include <algorithm>
#include <string>

#include <boost/regex.hpp>

#include "TouchPaging.h"

namespace input {

namespace {

// Three clockwise turns on the screen, from straight down.
constexpr char16_t kTurns[] = u"D1L7U9R3D1L7U9R3D1L7U9R3";

long long TotalLength(const std::vector<Stroke>& strokes) {
  long long total = 0;
  for (const Stroke& s : strokes) total += s.length;
  return total;
}

int PositionIn(char16_t letter, int from) {
  const std::u16string_view turns(kTurns);
  if (from < 0 || from >= static_cast<int>(turns.size())) return -1;
  // The search includes `from` itself, so a repeated letter gives the same place again, which
  // TurnSpan does not accept as a step.
  const std::size_t at = turns.find(letter, static_cast<std::size_t>(from));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

// Walks the letters along the turns, each one or two places further; a letter off the way may
// be passed over up to `strays` times once `strayAfter` places are covered. The span covered, or
// -1 when the walk fails.
int TurnSpan(const std::u16string& text, int strays, int strayAfter) {
  // The text must not be empty; IsTurn checks its length before calling. The start falls within
  // the first eight places, which leaves room for a second turn.
  const int start = PositionIn(text.front(), 0);
  if (start < 0) return -1;
  int at = start, skipped = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const int next = PositionIn(text[i], at);
    // Two places skip one direction: DLUR stands at 0, 2, 4 and 6, a span of 6.
    if (next == at + 1 || next == at + 2) {
      at = next;
    } else if (at - start >= strayAfter && skipped < strays) {
      ++skipped;
    } else {
      return -1;
    }
  }
  return at - start;
}

bool IsTurn(const std::vector<Stroke>& strokes, std::size_t letters, long long least, int strays, int lowest,
            int highest) {
  const std::u16string text = StrokesToText(strokes);
  const long long total = TotalLength(strokes);
  if (text.size() < letters || total < least) return false;
  const int span = TurnSpan(text, strays, strays ? 7 : 0);
  // The lower bound comes first: it rejects -1 and keeps the division from zero. The drag must
  // also average 31 pixels a place, so a span of 6 needs 186, more than the circle's minimum of
  // 180.
  return span >= lowest && span <= highest && total / span >= 31 && IsRoundGesture(strokes);
}

bool Matches(const std::u16string& text, const boost::regex& expression) {
  // The whole text must match, so an extra letter at either end defeats the rule.
  return boost::regex_match(std::string(text.begin(), text.end()), expression);
}

}  // namespace

bool IsBalancedGesture(const std::vector<Stroke>& strokes) {
  if (strokes.empty()) return false;
  long long shortest = strokes.front().length;
  for (const Stroke& s : strokes) shortest = std::min(shortest, s.length);
  // The first stroke over the limit decides: 40, 50, 200 passes because 200 is last; 40, 200, 50
  // fails.
  for (std::size_t i = 0; i < strokes.size(); ++i)
    if (strokes[i].length > 3 * shortest) return i + 1 == strokes.size();
  return true;
}

bool IsRoundGesture(const std::vector<Stroke>& strokes) {
  if (strokes.empty()) return false;
  // Rounds down. Lengths 10, 10, 10, 10, 200 average 48, so 200 is over the limit of 192.
  const auto average = static_cast<unsigned long long>(TotalLength(strokes)) / strokes.size();
  return std::none_of(strokes.begin(), strokes.end(),
                      [&](const Stroke& s) { return static_cast<unsigned long long>(s.length) > 4 * average; });
}

bool IsCircleGesture(const std::vector<Stroke>& strokes) { return IsTurn(strokes, 4, 180, 0, 6, 13); }

// The spans start at 14, just past the single circle's 13, so no drag is both.
bool IsDoubleCircleGesture(const std::vector<Stroke>& strokes) { return IsTurn(strokes, 14, 420, 2, 14, 19); }

std::u16string MatchTouchPagingRules(const std::vector<Stroke>& strokes, bool history, bool swapped) {
  static const boost::regex kCloseAll("[D1]3?R[D1]3?[R9]"), kPopRecently("D3?R9?U"), kClose("(D3?[R9]|39|13?R)"),
      kForward("U7?L"), kBack("U9?R");
  if (TotalLength(strokes) < 100) return {};
  const std::u16string text = StrokesToText(strokes);
  if (IsDoubleCircleGesture(strokes)) return u"RefreshAll";
  if (IsCircleGesture(strokes)) return u"Refresh";
  if (Matches(text, kCloseAll)) return u"CloseAll";
  const bool balanced = IsBalancedGesture(strokes);
  if (Matches(text, kPopRecently) && balanced) return u"PopRecentlyHistory";
  if (Matches(text, kClose) && balanced) return u"Close";
  if (!history) return {};
  if (Matches(text, kForward) && balanced) return swapped ? u"GoBack" : u"GoForward";
  if (Matches(text, kBack) && balanced) return swapped ? u"GoForward" : u"GoBack";
  return {};
}

bool WheelSwipe::Turn(int dx, int dy, DWORD now) {
  if (!dx && !dy) return false;
  // The unsigned difference stays right when the tick count wraps; a pause of exactly 500 still
  // continues the swipe.
  if (now - last_ > 500) {
    letters_.clear();
    x_ = y_ = 0;
  }
  x_ += dx;
  y_ += dy;
  last_ = now;
  char16_t letter;
  // Sideways is tested first, so downward units left over after a D do not hide the R.
  if (x_ >= 480) letter = u'R';
  else if (x_ <= -480) letter = u'L';
  else if (y_ >= 960) letter = u'D';
  else if (y_ <= -960) letter = u'U';
  else return false;
  // A repeated letter adds nothing and leaves the sums standing.
  if (!letters_.empty() && letters_.back() == letter) return false;
  letters_ += letter;
  x_ = y_ = 0;
  // Another beginning, such as UDR, cannot match until a pause clears the letters.
  if (letters_ != u"DR") return false;
  letters_.clear();
  return true;
}

}  // namespace input
