// YDropDownButton: an owner-drawn push button with a drop-down arrow at its right edge and its
// own skinned, themed and classic faces; the skin's pictures can be switched off per button.
//
// UI thread only. Owns nothing beyond what YButtonEx owns.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YButton.h"

class YYX_API YDropDownButton : public YButtonEx {
 public:
  YDropDownButton();
  ~YDropDownButton() override;

  void DrawNormalButton(DRAWITEMSTRUCT* item, YButtonState* state) override;
  void DrawFlatButton(DRAWITEMSTRUCT* item, YButtonState* state) override;
  bool DrawItem(int id, DRAWITEMSTRUCT* item) override;
  virtual void EnableSkin(bool enable);

 protected:
  bool m_bSkinEnabled;
};
