// PortalFieldLocalPanelFrame: the drop-down's frame and shadow, a layered popup around the panel
// window (further out at the left, the top and the bottom, flush at the right), owned by the
// main window. It takes neither the activation nor a part in the panel's work: the panel moves
// it, shows it and hides it. Made and owned by the panel; UI thread only.
#pragma once

#include <optional>

#include "core_library/YzWindow.h"

namespace portal_field {

class PortalFieldLocalPanelFrame final : public YzWindow {
 public:
  static ComPtr<PortalFieldLocalPanelFrame> Make();

  bool CreateFrame(HWND owner);
  // The frame's screen rectangle around the panel's.
  static RECT PlaceAround(const RECT& panel);
  // Moves the frame round the panel's screen rectangle, just below the panel window.
  void FollowPanel(HWND panel, const RECT& panelScreen);

 private:
  friend ComObject;
  PortalFieldLocalPanelFrame() = default;
  ~PortalFieldLocalPanelFrame() override = default;
  void Redraw();

  std::optional<SIZE> regionSize_;  // the size the window region was made for
};

}  // namespace portal_field
