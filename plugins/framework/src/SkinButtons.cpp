// The speed button's layout and painting, and the nine-patch frames.
#include "framework/SkinButtons.h"

#include "platform/gdi/draw_extras.h"

namespace {

struct DcState {
  explicit DcState(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  ~DcState() { RestoreDC(dc_, saved_); }
  DcState(const DcState&) = delete;
  DcState& operator=(const DcState&) = delete;
  HDC dc_;
  int saved_;
};

}  // namespace

TButtonLayoutResult LayoutButton(const RECT& client, SIZE glyph, SIZE caption, TButtonLayout layout, int margin,
                                 int spacing, bool rightToLeft) {
  if (rightToLeft && layout == blGlyphLeft) layout = blGlyphRight;
  else if (rightToLeft && layout == blGlyphRight) layout = blGlyphLeft;
  const bool across = layout == blGlyphLeft || layout == blGlyphRight;
  const int clientX = client.right - client.left, clientY = client.bottom - client.top;
  POINT glyphPos{}, textPos{};
  if (across) {
    glyphPos.y = (clientY - glyph.cy + 1) / 2;
    textPos.y = (clientY - caption.cy + 1) / 2;
  } else {
    glyphPos.x = (clientX - glyph.cx + 1) / 2;
    textPos.x = (clientX - caption.cx + 1) / 2;
  }
  if (caption.cx == 0 || glyph.cx == 0) spacing = 0;
  const int clientSize = across ? clientX : clientY;
  const int glyphSize = across ? glyph.cx : glyph.cy, textSize = across ? caption.cx : caption.cy;
  if (margin == -1 && spacing == -1) {
    margin = spacing = (clientSize - (glyphSize + textSize)) / 3;
  } else if (margin == -1) {
    margin = (clientSize - (glyphSize + spacing + textSize) + 1) / 2;
  } else if (spacing == -1) {
    spacing = (clientSize - (margin + glyphSize) - textSize) / 2;
  }
  switch (layout) {
    case blGlyphLeft: glyphPos.x = margin, textPos.x = glyphPos.x + glyph.cx + spacing; break;
    case blGlyphRight: glyphPos.x = clientX - margin - glyph.cx, textPos.x = glyphPos.x - spacing - caption.cx; break;
    case blGlyphTop: glyphPos.y = margin, textPos.y = glyphPos.y + glyph.cy + spacing; break;
    case blGlyphBottom: glyphPos.y = clientY - margin - glyph.cy, textPos.y = glyphPos.y - spacing - caption.cy; break;
  }
  TButtonLayoutResult result;
  result.glyphPos = POINT{glyphPos.x + client.left, glyphPos.y + client.top};
  result.textBounds = RECT{textPos.x + client.left, textPos.y + client.top, textPos.x + client.left + caption.cx,
                           textPos.y + client.top + caption.cy};
  return result;
}

int DrawTextUnicode(HDC dc, const std::u16string& text, int count, UINT format, RECT& rect) {
  return DrawTextW(dc, text.c_str(), count < 0 ? int(text.size()) : std::min(count, int(text.size())), &rect, format);
}

void TTntSpeedButton::Invalidate() {
  if (OnInvalidate) OnInvalidate();
}

void TTntSpeedButton::SetImageList(HIMAGELIST list) {
  if (list != imageList_) imageList_ = list, Invalidate();
}
void TTntSpeedButton::SetDisableImageList(HIMAGELIST list) {
  if (list != disableImageList_) disableImageList_ = list, Invalidate();
}
void TTntSpeedButton::SetHotImageList(HIMAGELIST list) {
  if (list != hotImageList_) hotImageList_ = list, Invalidate();
}
void TTntSpeedButton::SetImageIndex(int index) {
  if (index != imageIndex_) imageIndex_ = index, Invalidate();
}

SIZE TTntSpeedButton::GlyphSize() const {
  int width = 0, height = 0;
  if (imageList_ && imageIndex_ >= 0 && ImageList_GetIconSize(imageList_, &width, &height)) return SIZE{width, height};
  if (Glyph && !Glyph->Empty()) return SIZE{Glyph->Width() / std::max(1, NumGlyphs), Glyph->Height()};
  return SIZE{0, 0};
}

void TTntSpeedButton::DrawGlyph(HDC canvas, POINT at, TButtonState glyphState) {
  if (imageList_ && imageIndex_ >= 0) {
    HIMAGELIST list = imageList_;
    if (glyphState == bsDisabled && disableImageList_) list = disableImageList_;
    else if (mouseInControl_ && hotImageList_) list = hotImageList_;
    ImageList_Draw(list, imageIndex_, canvas, at.x, at.y, ILD_NORMAL);
    return;
  }
  if (!Glyph || Glyph->Empty()) return;
  const int count = std::max(1, NumGlyphs), width = Glyph->Width() / count;
  int image = 0;
  if (glyphState == bsDisabled && count > 1) image = 1;
  if ((glyphState == bsDown || glyphState == bsExclusive) && count >= 3) image = glyphState == bsExclusive && count >= 4 ? 3 : 2;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(canvas, at.x, at.y, width, Glyph->Height(), Glyph->Canvas(), image * width, 0, width, Glyph->Height(), blend);
}

SIZE TTntSpeedButton::MeasureCaption(HDC canvas, int maxWidth) {
  if (Caption.empty()) return SIZE{0, 0};
  RECT bounds{0, 0, maxWidth, 0};
  DrawTextUnicode(canvas, Caption, -1, DT_CALCRECT | (NoPrefix ? DT_NOPREFIX : 0), bounds);
  return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

void TTntSpeedButton::DrawCaption(HDC canvas, RECT& bounds, TButtonState glyphState) {
  SetBkMode(canvas, TRANSPARENT);
  const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | (NoPrefix ? DT_NOPREFIX : 0) | (RightToLeft ? DT_RTLREADING : 0);
  if (glyphState == bsDisabled) {
    RECT embossed = bounds;
    OffsetRect(&embossed, 1, 1);
    SetTextColor(canvas, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextUnicode(canvas, Caption, -1, format, embossed);
    SetTextColor(canvas, GetSysColor(COLOR_BTNSHADOW));
  }
  DrawTextUnicode(canvas, Caption, -1, format, bounds);
}

void TTntSpeedButton::DrawGlyphAndCaption(HDC canvas, const RECT& client, POINT offset, TButtonState glyphState) {
  DcState state(canvas);
  if (Font) SelectObject(canvas, Font);
  const SIZE glyph = GlyphSize();
  const SIZE caption = MeasureCaption(canvas, (client.right - client.left) - glyph.cx - 3);
  TButtonLayoutResult placed = LayoutButton(client, glyph, caption, Layout, Margin, Spacing, RightToLeft);
  DrawGlyph(canvas, POINT{placed.glyphPos.x + offset.x, placed.glyphPos.y + offset.y}, glyphState);
  OffsetRect(&placed.textBounds, offset.x, offset.y);  // styles are absent: the caption moves too
  if (!Caption.empty()) DrawCaption(canvas, placed.textBounds, glyphState);
}

// The platform's classic speed button: a push-button frame, an exclusive button that the
// pointer is not over checkered in the face and highlight colours, glyph and caption moved by
// (1, 1) when down.
void TTntSpeedButton::PaintAsPlatform(HDC canvas) {
  const bool down = state_ == bsDown || state_ == bsExclusive;
  RECT frame{0, 0, Width, Height};
  DrawFrameControl(canvas, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
  if (state_ == bsExclusive && !mouseInControl_) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    for (int y = 2; y < Height - 2; ++y)
      for (int x = 2; x < Width - 2; ++x) SetPixel(canvas, x, y, (x + y) % 2 ? light : face);
  }
  DrawGlyphAndCaption(canvas, RECT{0, 0, Width, Height}, POINT{down ? 1 : 0, down ? 1 : 0}, state_);
}

void TTntSpeedButton::PaintInheritedOnce(HDC canvas) {
  paintInherited_ = true;
  Paint(canvas);
  paintInherited_ = false;
  Invalidate();
  throw EAbortPaint();
}

void TTntSpeedButton::Paint(HDC canvas) {
  try {
    if (paintInherited_) {
      PaintAsPlatform(canvas);
      return;
    }
    if (!Enabled) {
      state_ = bsDisabled;
      dragging_ = false;
    } else if (state_ == bsDisabled) {
      state_ = bsUp;
    }
    const bool down = state_ == bsDown || state_ == bsExclusive;
    if (HasCustomBackground()) {
      const TThemedButton themed = !Enabled ? tbPushButtonDisabled
                                   : down   ? tbPushButtonPressed
                                   : mouseInControl_ ? tbPushButtonHot
                                                     : tbPushButtonNormal;
      POINT offset{down ? 1 : 0, 0};
      if (DrawCustomBackground(canvas, themed, offset)) {
        DrawGlyphAndCaption(canvas, RECT{0, 0, Width, Height}, offset, state_);
        return;
      }
    }
    PaintAsPlatform(canvas);
  } catch (const EAbortPaint&) {
  }
}

void TTntSpeedButton::MouseDown(TMouseButton button, int, int) {
  if (button != mbLeft || !Enabled) return;
  state_ = bsDown;
  dragging_ = true;
  Invalidate();
}

// The release clicks inside the button; the bottom edge itself still counts as inside.
void TTntSpeedButton::MouseUp(TMouseButton, int x, int y) {
  if (!dragging_) return;
  dragging_ = false;
  const bool doClick = x >= 0 && x < Width && y >= 0 && y <= Height;
  state_ = bsUp;
  Invalidate();
  if (doClick) Click();
}

void TTntSpeedButton::MouseEnter() {
  mouseInControl_ = true;
  Invalidate();
}

void TTntSpeedButton::MouseLeave() {
  mouseInControl_ = false;
  Invalidate();
}

void TTntSpeedButton::Click() {
  if (OnClick) OnClick();
}

void DrawNinePatch(HDC canvas, const RECT& rect, const TPngImage& topLeft, const TPngImage& top,
                   const TPngImage& topRight, const TPngImage& left, const TPngImage& center, const TPngImage& right,
                   const TPngImage& bottomLeft, const TPngImage& bottom, const TPngImage& bottomRight) {
  const LONG L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  try {
    topLeft.Draw(canvas, L, T);
    top.StretchDraw(canvas, RECT{L + topLeft.Width(), T, R - topRight.Width(), T + top.Height()});
    topRight.Draw(canvas, R - topRight.Width(), T);
    left.StretchDraw(canvas, RECT{L, T + topLeft.Height(), L + left.Width(), B - bottomLeft.Height()});
    center.StretchDraw(canvas, RECT{L + left.Width(), T + top.Height(), R - right.Width(), B - bottom.Height()});
    right.StretchDraw(canvas, RECT{R - right.Width(), T + topRight.Height(), R, B - bottomRight.Height()});
    bottomLeft.Draw(canvas, L, B - bottomLeft.Height());
    bottom.StretchDraw(canvas, RECT{L + bottomLeft.Width(), B - bottom.Height(), R - bottomRight.Width(), B});
    bottomRight.Draw(canvas, R - bottomRight.Width(), B - bottomRight.Height());
  } catch (...) {
    // A frame is decoration: what was drawn stays, the rest is left out.
  }
}

void DrawSkinFrameExcluding(TBitmap& bitmap, const RECT& rect, const std::vector<RECT>& excludes,
                            const TPngImage& topLeft, const TPngImage& top, const TPngImage& topRight,
                            const TPngImage& left, const TPngImage& center, const TPngImage& right,
                            const TPngImage& bottomLeft, const TPngImage& bottom, const TPngImage& bottomRight) {
  HDC canvas = bitmap.Canvas();
  if (!canvas) return;
  for (const RECT& excluded : excludes) ExcludeClipRect(canvas, excluded.left, excluded.top, excluded.right, excluded.bottom);
  DrawNinePatch(canvas, rect, topLeft, top, topRight, left, center, right, bottomLeft, bottom, bottomRight);
  SelectClipRgn(canvas, nullptr);
}
