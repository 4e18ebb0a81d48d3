#include "forms/TransparentCheckBox.h"

#include "platform/gdi/absent.h"

TTransparentCheckBox::~TTransparentCheckBox() {
  if (colourBrush_) DeleteObject(colourBrush_);
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
}

void TTransparentCheckBox::SetColours(COLORREF colour, COLORREF textColour) {
  colour_ = colour;
  textColour_ = textColour;
  if (colourBrush_) DeleteObject(colourBrush_);
  colourBrush_ = CreateSolidBrush(colour_);
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void TTransparentCheckBox::SetBKPng(const TPngImage* png) {
  if (!IsAppThemed()) return;
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  backgroundBrush_ = nullptr;
  background_ = png && png->Bitmap() ? png->Bitmap()->Copy() : nullptr;
  if (background_) backgroundBrush_ = CreatePatternBrush(background_->Handle());
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

LRESULT TTransparentCheckBox::CtlColorStatic(HDC dc) {
  SetTextColor(dc, textColour_);
  if (IsAppThemed()) {
    // The text goes over the skin the dialog shows here; the platform's theme draws no parent
    // background, so the skin's own picture stands in for it.
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(backgroundBrush_ ? backgroundBrush_ : static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH)));
  }
  SetBkColor(dc, colour_);
  if (!colourBrush_) colourBrush_ = CreateSolidBrush(colour_);
  return reinterpret_cast<LRESULT>(colourBrush_);
}
