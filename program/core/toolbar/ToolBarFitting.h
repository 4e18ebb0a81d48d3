// How wide the items of a tool bar are, how many leading items fit the bar, and the label cap
// that lets more of them fit (auto-adjust); and how a label is measured through GraphicsService
// with the item's font description. Every length is a 96-DPI design length scaled on its own
// to the screen. UI thread only.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIGraphicsService.h"
#include "core_library/YzIXml.h"

namespace toolbar {

// The width of a label in pixels, 0 when it cannot be measured.
using TextMeasure = std::function<int(const std::u16string& fontDescription, const std::u16string& text)>;
// Called for each item that fits, with the cap in pixels (-1 for none).
using FittingItemCallback = std::function<void(YzIXmlElement* item, int cap)>;

struct FitResult {
  int count = 0;
  int cap = -1;  // label width limit in pixels, -1 when labels are not capped
};

// One measuring pass over a description's items: the running position, the cap and the label
// widths met (the fitting items' and the first one's that did not fit).
class ItemMeasurer {
 public:
  ItemMeasurer(const TextMeasure& measure, FittingItemCallback callback, int barWidth, int cap,
               std::set<int>& labelWidths);
  // Adds the item's width to the running position; true when it still fits the bar.
  bool Measure(YzIXmlElement* item);
  // The number of leading items of the root that fit, starting from the start position.
  int CountFittingItems(YzIXmlElement* root);

 private:
  int ItemWidth(YzIXmlElement* item);

  const TextMeasure& measure_;
  FittingItemCallback callback_;
  int barWidth_;
  int cap_;
  int position_ = 0;
  std::set<int>& labelWidths_;
};

// The leading items that fit the width and the cap that made them fit; auto-adjust lowers the
// cap step by step unless `client.PersonalBar-AutoAdjustButton` is "false" or bookmarks live in
// the file organiser. (0, 0) without a description root or PropertyService.
FitResult Fit(YzIXmlDocument* description, int barWidth, const TextMeasure& measure);

// What a font description asks GraphicsService for: face, size in points scaled to the
// screen, and the style flags.
struct FontRequest {
  std::u16string face;
  float points = 0;
  DWORD style = 0;
};
// Nothing for a description that is not one; an empty description is the default font.
std::optional<FontRequest> FontFromDescription(const std::u16string& description);
ComPtr<YzIFontObject> CreateFontFromDescription(YzIGraphicsService* graphics, const std::u16string& description);

// The label's width in the main window's renderer; 0 on any failure. flags: non-zero lets "&"
// mark a mnemonic.
int MeasureText(const std::u16string& fontDescription, const std::u16string& text, UINT flags);

}  // namespace toolbar
