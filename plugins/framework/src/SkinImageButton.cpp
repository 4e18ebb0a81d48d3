// The skin button's toggle, hover and focus behaviour and its painting, and the button drawn
// from three slices per state.
#include "framework/SkinButtons.h"
#include "platform/gdi/draw_extras.h"
#include "platform/kernel.h"

namespace {

// A second press this soon after Down changed is the second half of a double click.
constexpr DWORD kToggleGuardMs = 100;

}  // namespace

TCustomSkinButtonBase::~TCustomSkinButtonBase() {
  KillHoverTimer();
  if (focusManager_) focusManager_->RemoveControl(this);
}

void TCustomSkinButtonBase::SetDown(bool down) {
  if (down == down_) return;
  down_ = down;
  downChangedTick_ = GetTickCount();
  downChanged_ = true;
  Invalidate();
}

STDMETHODIMP_(void) TCustomSkinButtonBase::SetVirtualFocused(bool focused) {
  if (focused == virtualFocused_) return;
  virtualFocused_ = focused;
  if (focused && focusManager_) focusManager_->UnsetFocusExcept(this);
  if (focused && OnVirtualEnter) OnVirtualEnter();
  Invalidate();
}

void TCustomSkinButtonBase::RecalcHover(POINT cursor, const RECT& bounds) {
  const bool inside = PtInRect(&bounds, cursor) != FALSE;
  if (inside == mouseInControl_) return;
  mouseInControl_ = inside;
  Invalidate();
}

void TCustomSkinButtonBase::KillHoverTimer() {
  if (hoverTimer_) hoverTimer_->SetEnabled(false);
}

STDMETHODIMP_(void) TCustomSkinButtonBase::DoVirtualKeyDown(WORD& key, UINT shift) {
  if (OnVirtualKeyDown) OnVirtualKeyDown(key, shift);
}

STDMETHODIMP_(void) TCustomSkinButtonBase::DoVirtualKeyUp(WORD& key, UINT shift) {
  if (OnVirtualKeyUp) OnVirtualKeyUp(key, shift);
}

TThemedButton TCustomSkinButtonBase::ThemedState() {
  TThemedButton themed = tbPushButtonPressed;
  if (!Enabled) themed = tbPushButtonDisabled;
  else if (!IsDownState() || HoverButton) themed = mouseInControl_ || virtualFocused_ ? tbPushButtonHot : tbPushButtonNormal;
  if (OnCustomButtonState) OnCustomButtonState(*this, themed);
  return themed;
}

SIZE TCustomSkinButtonBase::MeasureCaption(HDC canvas, int maxWidth) {
  SIZE size = TTntSpeedButton::MeasureCaption(canvas, maxWidth);
  if (TextMaxWidth > 0) size.cx = std::min<LONG>(size.cx, TextMaxWidth);
  return size;
}

void TCustomSkinButtonBase::DrawCaption(HDC canvas, RECT& bounds, TButtonState glyphState) {
  SetBkMode(canvas, TRANSPARENT);
  const UINT format = (TextAlignLeft ? DT_LEFT : DT_CENTER) | DT_END_ELLIPSIS | DT_VCENTER | DT_SINGLELINE |
                      (NoPrefix ? DT_NOPREFIX : 0) | (RightToLeft ? DT_RTLREADING : 0);
  if (glyphState == bsDisabled) SetTextColor(canvas, DisableTextColor);
  DrawTextUnicode(canvas, Caption, -1, format, bounds);
}

void TCustomSkinButtonBase::Paint(HDC canvas) {
  if (paintInherited_) {
    TTntSpeedButton::Paint(canvas);
    return;
  }
  try {
    const TButtonState glyphState = !Enabled ? bsDisabled : IsDownState() ? bsDown : bsUp;
    const bool focused = virtualFocused_;
    RECT client{0, 0, Width, Height};
    if (HasCustomBackground()) {
      POINT offset{0, 0};
      if (DrawCustomBackground(canvas, ThemedState(), offset)) {
        DrawGlyphAndCaption(canvas, client, offset, glyphState);
        if (OnAdditionalDraw) OnAdditionalDraw(*this, canvas, client, glyphState);
        RECT focus{3, 3, Width - 3, Height - 3};
        if (focused && DrawFocus) DrawFocusRect(canvas, &focus);
        return;
      }
    }
    // Visual styles are absent here: the classic faces.
    const bool down = glyphState == bsDown;
    if (Flat) {
      if (down || ((mouseInControl_ || focused) && Enabled))
        DrawEdge(canvas, &client, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | (Transparent ? 0 : BF_MIDDLE));
      else if (!Transparent)
        FillRect(canvas, &client, GetSysColorBrush(COLOR_BTNFACE));
      InflateRect(&client, -1, -1);
    } else {
      RECT frame = client;
      DrawFrameControl(canvas, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
    }
    DrawGlyphAndCaption(canvas, client, POINT{down ? 1 : 0, down ? 1 : 0}, glyphState);
    if (OnAdditionalDraw) OnAdditionalDraw(*this, canvas, client, glyphState);
  } catch (const EAbortPaint&) {
  }
}

void TCustomSkinButtonBase::MouseDown(TMouseButton button, int x, int y) {
  if (HoverButton) {
    if (OnHoverButtonMouseDown) OnHoverButtonMouseDown();
    return;
  }
  if (button == mbLeft) {
    abortClick_ = false;
    if (ToggleDown) {
      if (downChanged_ && GetTickCount() - downChangedTick_ <= kToggleGuardMs) {
        if (!NoAbortClick) abortClick_ = true;
        return;
      }
      SetDown(!down_);
      if (!down_) abortClick_ = true;  // toggling up is no click
    }
  }
  TTntSpeedButton::MouseDown(button, x, y);
}

void TCustomSkinButtonBase::MouseUp(TMouseButton button, int x, int y) {
  if (HoverButton) return;
  TTntSpeedButton::MouseUp(button, x, y);
  if (x < 0 || x >= Width || y < 0 || y > Height) SetDown(false);
}

void TCustomSkinButtonBase::MouseEnter() {
  TTntSpeedButton::MouseEnter();
  if (!HoverButton || !OnHover || HoverTime == 0 || (hoverTimer_ && hoverTimer_->GetEnabled())) return;
  if (!hoverTimer_) {
    hoverTimer_ = std::make_unique<TThreadTimer>();
    hoverTimer_->SetOnTimer([this](TThreadTimer& timer) {
      timer.SetEnabled(false);
      if (OnHover) OnHover();
    });
  }
  hoverTimer_->SetInterval(HoverTime);
  hoverTimer_->SetEnabled(true);
}

void TCustomSkinButtonBase::MouseLeave() {
  KillHoverTimer();
  TTntSpeedButton::MouseLeave();
}

void TCustomSkinButtonBase::Click() {
  if (ToggleDown && abortClick_) return;
  TTntSpeedButton::Click();
}

void TSkinImageBtn::SetDefaultBackground(bool value) {
  if (value == defaultBackground_) return;
  defaultBackground_ = value;
  Invalidate();
}

bool TSkinImageBtn::DrawCustomBackground(HDC canvas, TThemedButton state, POINT&) {
  if (DontPaintSkin) return true;
  const TSkinPicture* picture = nullptr;
  switch (state) {
    case tbPushButtonNormal:
    case tbPushButtonDefaulted: picture = &NormalPicture; break;
    case tbPushButtonHot: picture = &HotPicture; break;
    case tbPushButtonPressed: picture = &PushedPicture; break;
    case tbPushButtonDisabled: picture = &DisablePicture; break;
  }
  if (picture) {
    picture->Left.Draw(canvas, 0, 0);
    picture->Right.Draw(canvas, Width - picture->Right.Width(), 0);
    picture->Middle.StretchDraw(canvas, RECT{picture->Left.Width(), 0, Width - picture->Right.Width(), Height});
  }
  const TPngImage& extra = state == tbPushButtonDisabled ? AddImageD : AddImageN;
  extra.Draw(canvas, AddImageLeft, AddImageTop);
  return true;
}

void TSkinImageBtn::Paint(HDC canvas) {
  TCustomSkinButtonBase::Paint(canvas);
  if (OnCustomPaint && !paintInherited_) OnCustomPaint();
}
