/*
 * Adds up scaled item widths from left to right to find how many leading items a bar can show, and
 * lowers a shared label cap in steps so that more of them fit. Fit drives this: each pass is a
 * fresh ItemMeasurer that fills a set of label widths, and the next cap is taken from that set.
 * Label widths come through the TextMeasure callback. MeasureText can measure a label with the
 * main window's renderer or a temporary one, using a font built from the item's description.
 */
#include "ToolBarFitting.h"

#include <cmath>
#include <iterator>

#include "DrawCommands.h"
#include "ToolBarSupport.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDrawCommandRenderer.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXmlWidgetWindow.h"
#include "platform/gdi.h"

namespace toolbar {
namespace {

constexpr int kStartPosition = 6;
constexpr int kSeparatorWidth = 2;
constexpr int kChevronReserve = 30;
constexpr int kEndReserve = 19;
constexpr int kIconTextGap = 3;
constexpr int kLabelIcon = 12;
constexpr int kAutoAdjustFloor = 35;
constexpr int kAutoAdjustRuns = 10;

// A sum of design lengths, each scaled (and truncated) on its own.
template <class... Lengths>
int Scaled(Lengths... lengths) {
  // Merging the lengths into one sum would change the result: at 120 DPI 4, 4, 4, 3, 3, 2, 1 give
  // 5+5+5+3+3+2+1 = 24, while 21 scaled at once gives 26.
  return (ScaleByDpi(lengths) + ...);
}

SIZE ScaledSize(YzIXmlElement* item, const char16_t* name) {
  const SIZE size = ItemSize(item, name);
  return SIZE{ScaleByDpi(size.cx), ScaleByDpi(size.cy)};
}

// The width the kind and style add to the icon and label, or replace them with.
int ApplyKindAndStyle(const std::u16string& kind, const std::u16string& style, int width, int labelWidth,
                      int iconWidth) {
  if (kind == u"separator") return Scaled(kSeparatorWidth);
  if (kind == u"combo") return width + Scaled(29);
  if (kind != u"button" && kind != u"togglebutton") return width;
  // This style and the next count from the label alone and drop the width passed in, so the
  // icon-text gap that ItemWidth added is not part of the result.
  if (style == u"bookmark-item") return Scaled(4, 4, 4, 3, 3, 2, 1) + labelWidth + iconWidth;
  if (style == u"bookmark-folder-text-with-icon") return Scaled(16, 10, 4, 4, 3, 3, 3, 3) + labelWidth;
  if (style == u"bookmark-folder-text") return width + Scaled(11);
  if (style == u"bookmark-toggle" || style == u"bookmark-button") return width + Scaled(29);
  if (style == u"down-arrow") return width + Scaled(18);
  return width + Scaled(10);
}

// The second largest distinct label width, or nothing when there are fewer than two.
std::optional<int> SecondLargest(const std::set<int>& widths) {
  if (widths.size() < 2) return std::nullopt;
  // The set is sorted and holds each width once: {0, 42, 70, 84} gives 70, a cap that shortens
  // only the widest labels.
  return *std::next(widths.rbegin());
}

}  // namespace

ItemMeasurer::ItemMeasurer(const TextMeasure& measure, FittingItemCallback callback, int barWidth, int cap,
                           std::set<int>& labelWidths)
    : measure_(measure), callback_(std::move(callback)), barWidth_(barWidth), cap_(cap), labelWidths_(labelWidths) {}

int ItemMeasurer::ItemWidth(YzIXmlElement* item) {
  const SIZE iconSize = ScaledSize(item, u"icon-size");
  const SIZE maxSize = ScaledSize(item, u"text-max-size");
  const std::u16string kind = TagOf(item);
  const std::u16string style = ItemText(item, u"button-style");
  const std::u16string source = ItemText(item, u"text");
  const std::u16string text = source.empty() ? source : TranslateText(source.c_str(), "BasicToolBarManager.cpp", 300);
  const std::u16string font = ItemText(item, u"font-id");
  // The cap is already in pixels and takes precedence over the item's own limit, which ScaledSize
  // has just converted.
  const int limit = cap_ >= 0 ? cap_ : int(maxSize.cx);
  const bool labelShown = ItemBool(item, u"text-visible", true) && !text.empty();
  const bool iconShown = ItemBool(item, u"icon-visible", true) && !ItemText(item, u"icon-src-id").empty();

  int width = 0;
  if (iconShown && style != u"bookmark-folder-text-with-icon") {
    if (iconSize.cx > 0 && iconSize.cy > 0) {
      width = int(iconSize.cx);
    } else if (style == u"bookmark-label-text") {
      width = Scaled(kLabelIcon);
    }
  }
  int labelWidth = 0;
  if (labelShown) {
    const int measured = measure_(font, text);
    // A limit needs a positive text-max-size height, so an item without that attribute keeps its
    // full label even in a capped pass.
    if (limit > 0 && maxSize.cy > 0) {
      labelWidth = std::min(measured, limit);
      // Written back into the description: WriteCommonAttributes later reads this flag to choose
      // the kind of ellipsis. A pass without a cap sets it to false.
      item->SetBoolByName(u"ellipsis-visible", cap_ >= 0 && limit < measured);
    } else {
      labelWidth = measured;
    }
    width += Scaled(kIconTextGap) + labelWidth;
  }
  // A hidden or empty label goes in as 0. This happens before the fit check, because the label
  // that overflowed is a candidate for shortening.
  labelWidths_.insert(labelWidth);
  return ApplyKindAndStyle(kind, style, width, labelWidth, int(iconSize.cx));
}

bool ItemMeasurer::Measure(YzIXmlElement* item) {
  position_ += ItemWidth(item);
  // Room for the chevron is needed only while another item follows. At 96 DPI an item ending at
  // 226 needs 226 + 19 + 30 = 275 pixels, but just 245 as the last one. The position is not taken
  // back on a misfit, so counting has to stop there.
  const int needed = position_ + Scaled(kEndReserve) + (HasNextSibling(item) ? Scaled(kChevronReserve) : 0);
  const bool fits = needed <= barWidth_;
  if (fits && callback_) callback_(item, cap_);
  return fits;
}

int ItemMeasurer::CountFittingItems(YzIXmlElement* root) {
  // Counting ends at the first misfit, even if a narrower item comes later, so the result is a
  // leading run.
  position_ = Scaled(kStartPosition);
  const int count = CountChildren(root);
  int fitting = 0;
  while (fitting < count && Measure(ChildAt(root, fitting).Get())) ++fitting;
  return fitting;
}

FitResult Fit(YzIXmlDocument* description, int barWidth, const TextMeasure& measure) {
  ComPtr<YzIXmlElement> root;
  if (!description || FAILED(description->GetRoot(root.Put())) || !root) return {0, 0};
  std::set<int> widths;
  FitResult fit;
  fit.count = ItemMeasurer(measure, nullptr, barWidth, -1, widths).CountFittingItems(root.Get());
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return {0, 0};
  if (!ReadSettingFlag(properties.Get(), u"client.PersonalBar-AutoAdjustButton", true) ||
      BookmarkFacadeV3::IsOmbrixFSMode())
    return fit;
  // Labels of 84, 70 and 42 pixels first give the cap 70; the next pass sees {42, 70} and gives
  // 42; then one width is left and the loop ends. Labels without a limit do not shrink, so the
  // same cap can come up again and the run count ends the loop.
  for (int run = 0; run < kAutoAdjustRuns; ++run) {
    INT items = 0;
    if (FAILED(root->GetChildCount(&items)) || fit.count >= items) break;
    const std::optional<int> next = SecondLargest(widths);
    // A cap at or below the floor is not tried; the result of the previous pass stands.
    if (!next || *next <= Scaled(kAutoAdjustFloor)) break;
    fit.cap = *next;
    // Widths of the previous pass would otherwise still be in the set and be picked as the next
    // cap.
    widths.clear();
    fit.count = ItemMeasurer(measure, nullptr, barWidth, fit.cap, widths).CountFittingItems(root.Get());
  }
  return fit;
}

std::optional<FontRequest> FontFromDescription(const std::u16string& description) {
  if (description.empty()) return FontRequest{};
  // The draw commands' reading of the description; its size is a character height, from which
  // the points come back exactly enough to be cut to whole points.
  const std::optional<FontSpec> parsed = ParseFontText(description, 1.0f, 0);
  if (!parsed) return std::nullopt;
  // A size of -16 gives 16 * 72 / 96 = 12. Rounding to thousandths first keeps a float result such
  // as 11.99999 from being cut to 11 points.
  const float points = std::round(-parsed->size * 72.0f / 96.0f * 1000.0f) / 1000.0f;
  FontRequest request;
  request.face = parsed->face;
  request.points = float(ScaleByDpi(int(std::trunc(points))));
  request.style = parsed->style;
  return request;
}

ComPtr<YzIFontObject> CreateFontFromDescription(YzIGraphicsService* graphics, const std::u16string& description) {
  const std::optional<FontRequest> request = FontFromDescription(description);
  ComPtr<YzIFontObject> font;
  if (!graphics || !request) return font;
  // GraphicsService takes a character height in pixels, negative as the draw commands give it.
  const float height = -request->points * 96.0f / 72.0f;
  if (FAILED(graphics->CreateFont(request->face.c_str(), height, 0, request->style, font.Put()))) font.Reset();
  return font;
}

int MeasureText(const std::u16string& fontDescription, const std::u16string& text, UINT flags) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || FAILED(widgets->Find(u"MainWindow", found.Put())) || !found) return 0;
  ComPtr<YzIXmlWidgetWindow> window = found.As<YzIXmlWidgetWindow>();
  auto graphics = ServiceByName<YzIGraphicsService>("GraphicsService");
  if (!window || !graphics) return 0;
  ComPtr<YzIDrawCommandRenderer> renderer;
  window->GetRenderer(renderer.Put());
  HDC screen = nullptr, memory = nullptr;
  // A window without a renderer still allows measuring, through one made over a memory DC. Both
  // DCs are freed at the end of the function, so no early return may come in between.
  if (!renderer) {
    screen = GetDC(nullptr);
    memory = CreateCompatibleDC(screen);
    HandlePtr dc = HandlePtr::Adopt(YziHandle::CreateDc(memory, false, nullptr));
    const RECT one{0, 0, 1, 1};
    if (dc) graphics->CreateRenderer(dc.Get(), &one, renderer.Put());
  }
  int width = 0;
  ComPtr<YzIFontObject> font = CreateFontFromDescription(graphics.Get(), fontDescription);
  RECT measured{0, 0, 0, 0};
  if (font && renderer && SUCCEEDED(renderer->MeasureText(font.Get(), text.c_str(), flags != 0, &measured)))
    width = measured.right - measured.left;
  if (memory) DeleteDC(memory);
  if (screen) ReleaseDC(nullptr, screen);
  return width;
}

}  // namespace toolbar
