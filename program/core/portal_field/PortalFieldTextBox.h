// PortalFieldTextBoxLayered: the resting face of the address field in the tool bar, a layered
// popup owned by the main window that floats over the element "PortalFieldWidget-layout". It
// draws the frame, the search icon, the field text (or the grey cue) and a clear button; a click
// asks for the field window ("PortalField.Show"), a drag of its left edge reports the cursor so
// that the field widget can change its width. Owned by the field widget; UI thread only.
#pragma once

#include <string>

#include "core_library/EventSubscriptions.h"
#include "core_library/YzWindow.h"

namespace portal_field {

class PortalFieldTextBoxLayered final : public YzWindow {
 public:
  static constexpr int kGripWidth = 5;  // the left-edge drag zone, unscaled

  static ComPtr<PortalFieldTextBoxLayered> Make();

  // Creates the hidden window owned by the main window; false when it cannot be made.
  bool CreateBox();
  // Stores the text and repaints when it differs from the stored one.
  void SetText(const std::u16string& text);
  const std::u16string& Text() const { return text_; }
  // Follows the layout element: hidden while the main window is off the screen (minimised or
  // hidden), moved without repainting when only the place changed.
  void Reposition();
  // Whether the main window shows: visible and not minimised.
  static bool MainWindowOnScreen();
  // The field's rectangle on the screen from the layout element; false when it is not laid out.
  static bool ComputeRect(RECT* rect);
  bool HitTestClearButton(POINT client) const;
  void DestroyBox();
  // Follows the field window: over its edit frame while it opens, sliding back to its own
  // place over 100 ms when it closes.
  void OnFieldShown(bool visible, bool animation, LONG editFrameLeft);
  bool Animating() const { return animating_; }
  const RECT& Current() const { return current_; }

 private:
  friend ComObject;
  PortalFieldTextBoxLayered() = default;
  ~PortalFieldTextBoxLayered() override;
  void AddHandlers();
  void Render(const RECT& screen);
  void DrawContent(HDC dc, int width, int height);
  void OnButtonDown(POINT client);
  void OnSlideStep();
  static void FireMouse(LPCWSTR name, POINT client, HWND window);

  std::u16string text_;
  HFONT font_ = nullptr;
  bool clearHot_ = false;
  bool resizing_ = false;
  RECT current_{};
  bool animating_ = false;
  DWORD slideStart_ = 0;
  RECT slideFrom_{}, slideTo_{};
  ComPtr<EventSubscriptions> subscriptions_;
};

}  // namespace portal_field
