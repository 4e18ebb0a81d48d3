// PortalFieldBackdrop: the shadowed background behind the open address field, a layered popup
// owned by the main window. It fades in over about 90 ms when the field opens (at once while the
// field edits the page's address); once it is fully there the field lays itself out again, so
// that its drop-down may appear, and the soft keyboard is asked for. Made and owned by the field
// window, which it borrows; UI thread only.
#pragma once

#include "core_library/YzWindow.h"

namespace portal_field {

class PortalFieldWindow;

class PortalFieldBackdrop final : public YzWindow {
 public:
  static constexpr int kFadeStep = 30;
  static constexpr UINT kFadeInterval = 10;

  static ComPtr<PortalFieldBackdrop> Make(PortalFieldWindow* field);

  bool CreateBackdrop(HWND main);
  BYTE Alpha() const { return alpha_; }
  bool FadedIn() const { return alpha_ == 255; }

 private:
  friend ComObject;
  explicit PortalFieldBackdrop(PortalFieldWindow* field) : field_(field) {}
  ~PortalFieldBackdrop() override = default;
  void OnShow(bool shown);
  void OnFadeStep();
  void Redraw();
  static void FireSoftKeyboard();

  PortalFieldWindow* field_;  // the owner's
  BYTE alpha_ = 0;
};

}  // namespace portal_field
