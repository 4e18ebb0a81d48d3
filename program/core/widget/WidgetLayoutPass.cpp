#include "WidgetLayoutPass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AttributeTable.h"
#include "LayoutBox.h"
#include "XmlElement.h"
#include "platform/utf16.h"

namespace {

bool ResolvedBool(XmlElement& e, int code, bool fallback) {
  AttributeValue* v = e.ResolvedValue(code);
  return v ? v->Bool() : fallback;
}

std::u16string ResolvedText(XmlElement& e, int code, const char16_t* fallback) {
  AttributeValue* v = e.ResolvedValue(code);
  return v ? v->Text() : std::u16string(fallback);
}

SIZE ResolvedSize(XmlElement& e, int code, SIZE fallback) {
  AttributeValue* v = e.ResolvedValue(code);
  return v ? v->Size() : fallback;
}

RECT ResolvedRect(XmlElement& e, int code) {
  AttributeValue* v = e.ResolvedValue(code);
  return v ? v->Rect() : RECT{};
}

LayoutBox::Alignment AlignmentOf(const std::u16string& text) {
  if (text == u"start") return LayoutBox::kStart;
  if (text == u"center") return LayoutBox::kCenter;
  if (text == u"end") return LayoutBox::kEnd;
  return LayoutBox::kAlignNone;
}

// Four widths scaled the way rectangles are: the right and bottom follow from the scaled
// extents, all truncated toward zero. The extents are taken in 64 bits: a skin's numbers may
// lie at the ends of the 32-bit range.
void StoreScaledRect(float* target, const RECT& r, float factor) {
  float left = std::trunc(static_cast<float>(r.left) * factor);
  float top = std::trunc(static_cast<float>(r.top) * factor);
  target[0] = left;
  target[1] = top;
  target[2] = left + std::trunc(static_cast<float>(int64_t{r.right} - r.left) * factor);
  target[3] = top + std::trunc(static_cast<float>(int64_t{r.bottom} - r.top) * factor);
}

void StoreRect(float* target, const RECT& r) {
  target[0] = static_cast<float>(r.left);
  target[1] = static_cast<float>(r.top);
  target[2] = static_cast<float>(r.right);
  target[3] = static_cast<float>(r.bottom);
}

// A layout result as a coordinate: boxes may reach beyond the 32-bit range (huge sizes add
// up), where a plain conversion would be undefined.
LONG ToCoordinate(float value) {
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  if (!(value == value)) return 0;
  return static_cast<LONG>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

}  // namespace

void WidgetLayoutPass::Run(XmlElement& root, int width, int height) {
  LayoutBox top;
  top.sizeWidth = static_cast<float>(width);
  top.sizeHeight = static_cast<float>(height);
  BuildLayoutBoxes(root, top);
  RunBoxLayout(top);
  ApplyLayoutResults(top);
}

void WidgetLayoutPass::BuildLayoutBoxes(XmlElement& element, LayoutBox& parent) {
  if (!ResolvedBool(element, attr::kVisible, true)) {
    element.DropLayoutBox();
    return;
  }
  LayoutBox* box = element.NewLayoutBox();
  ApplyBoxAttributes(element, *box);

  if (services_.measureText && ResolvedText(element, attr::kMethod, u"") == u"drawstring") {
    std::u16string layout = ResolvedText(element, attr::kTextLayout, u"fix");
    std::u16string text = ResolvedText(element, attr::kText, u"");
    if ((layout == u"fix" || layout == u"flow") && !text.empty()) {
      SIZE measured{};
      if (services_.measureText(ResolvedText(element, attr::kFontId, u""), text,
                                ResolvedBool(element, attr::kPrefix, false), measured)) {
        float w = static_cast<float>(measured.cx), h = static_cast<float>(measured.cy);
        if (layout == u"fix") {
          box->minWidth = std::min(w, box->maxWidth);
          box->minHeight = std::min(h, box->maxHeight);
        } else {
          box->maxWidth = std::min(w, box->maxWidth);
          box->maxHeight = std::min(h, box->maxHeight);
        }
      }
    }
  }

  box->element = &element;
  box->builtFromElement = true;
  parent.children.push_back(box);
  // A snapshot: nothing below changes the tree, but the list is the element's own.
  for (XmlElement* child : element.Children()) {
    if (ResolvedBool(*child, attr::kVisible, true)) BuildLayoutBoxes(*child, *box);
  }
}

void WidgetLayoutPass::ApplyBoxAttributes(XmlElement& element, LayoutBox& box) {
  RECT margin = ResolvedRect(element, attr::kMarginRect);
  RECT padding = ResolvedRect(element, attr::kPaddingRect);
  SIZE weight = ResolvedSize(element, attr::kWeight, SIZE{0, 0});
  SIZE size = ResolvedSize(element, attr::kSize, SIZE{-1, -1});
  SIZE minimum = ResolvedSize(element, attr::kMinSize, SIZE{0, 0});
  SIZE maximum = ResolvedSize(element, attr::kMaxSize, SIZE{100000, 100000});

  const bool scaled = dpi_ != 96;
  const float factor = scaled ? factor_ : 1.0f;
  auto scale = [&](LONG n) { return scaled ? std::trunc(static_cast<float>(n) * factor) : static_cast<float>(n); };
  if (scaled) {
    StoreScaledRect(box.margin, margin, factor);
    StoreScaledRect(box.padding, padding, factor);
  } else {
    StoreRect(box.margin, margin);
    StoreRect(box.padding, padding);
  }
  box.sizeWidth = scale(size.cx);
  box.sizeHeight = scale(size.cy);
  box.minWidth = scale(minimum.cx);
  box.minHeight = scale(minimum.cy);
  box.maxWidth = scale(maximum.cx);
  box.maxHeight = scale(maximum.cy);
  box.weightHorizontal = static_cast<float>(weight.cx);
  box.weightVertical = static_cast<float>(weight.cy);

  AttributeValue* orient = element.ResolvedValue(attr::kBoxOrient);
  box.orientation = !orient                          ? LayoutBox::kOrientNone
                    : orient->Text() == u"horizontal" ? LayoutBox::kHorizontal
                    : orient->Text() == u"vertical"   ? LayoutBox::kVertical
                                                      : LayoutBox::kOrientNone;
  box.align = AlignmentOf(ResolvedText(element, attr::kBoxAlign, u"start"));
  box.pack = AlignmentOf(ResolvedText(element, attr::kBoxPack, u"start"));
}

void WidgetLayoutPass::ApplyLayoutResults(LayoutBox& box) {
  for (LayoutBox* child : box.children) {
    if (XmlElement* e = child->element) {
      RECT now{ToCoordinate(child->x), ToCoordinate(child->y), ToCoordinate(child->x + child->width),
               ToCoordinate(child->y + child->height)};
      AttributeValue* own = e->OwnValue(attr::kRect);
      RECT old = own ? own->Rect() : RECT{};
      if (now.left != old.left || now.top != old.top || now.right != old.right ||
          now.bottom != old.bottom) {
        e->Store(attr::kRect, AttributeValue::FromRect(now.left, now.top, now.right, now.bottom));
        // In 64 bits: an old "rect" may come from a definition with any numbers.
        const int64_t width = int64_t{now.right} - now.left, height = int64_t{now.bottom} - now.top;
        if (width != int64_t{old.right} - old.left || height != int64_t{old.bottom} - old.top) {
          std::u16string binding = ResolvedText(*e, attr::kOnSize, u"");
          auto narrow = [](int64_t n) {
            return static_cast<int>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
          };
          if (!binding.empty() && services_.fireOnSize)
            services_.fireOnSize(binding, ResolvedText(*e, attr::kId, u""), narrow(width), narrow(height));
        }
      }
    }
    ApplyLayoutResults(*child);
  }
}
