// A check box that shows its dialog's skin behind it while visual styles are in use, and a
// plain colour of its own otherwise. The dialog hands the box's static-colour request
// (WM_CTLCOLORSTATIC) to it, as the box's own concern. UI thread; the dialog owns the window.
#pragma once

#include <memory>

#include "framework/Graphics.h"
#include "platform/user.h"

class TTransparentCheckBox {
 public:
  TTransparentCheckBox() = default;
  ~TTransparentCheckBox();
  TTransparentCheckBox(const TTransparentCheckBox&) = delete;
  TTransparentCheckBox& operator=(const TTransparentCheckBox&) = delete;

  // The check box window (a BUTTON with BS_AUTOCHECKBOX) this object colours.
  void Attach(HWND box) { handle_ = box; }
  HWND Handle() const { return handle_; }
  // Its colour and text colour without visual styles.
  void SetColours(COLORREF colour, COLORREF textColour);
  // The picture shown behind the box while visual styles are in use; nothing without them.
  void SetBKPng(const TPngImage* png);
  // The answer to the box's WM_CTLCOLORSTATIC: its background brush, with the DC prepared.
  LRESULT CtlColorStatic(HDC dc);

 private:
  HWND handle_ = nullptr;
  COLORREF colour_ = RGB(0xFF, 0xFF, 0xFF), textColour_ = RGB(0, 0, 0);
  HBRUSH colourBrush_ = nullptr;
  std::unique_ptr<TBitmap> background_;
  HBRUSH backgroundBrush_ = nullptr;
};
