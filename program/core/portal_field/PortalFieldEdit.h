// PortalFieldEdit: the behaviour attached to the field window's single-line edit control. It
// paints the control: the grey cue while the text is empty, else the text scrolled so that the
// caret shows, the selection and the caret (the platform's edit control keeps the text, the
// selection and the typing, and paints nothing itself). Attached and destroyed by the field
// window; UI thread only.
#pragma once

#include <string>

#include "core_library/YzWindow.h"

namespace portal_field {

class PortalFieldEdit final : public YzWindow {
 public:
  static ComPtr<PortalFieldEdit> Make();

  void Attach(HWND edit);
  void SetCueText(const std::u16string& cue) { cue_ = cue; }
  // Repaints after the text, the selection or the focus changed.
  void Refresh();

 private:
  friend ComObject;
  PortalFieldEdit() = default;
  ~PortalFieldEdit() override = default;
  void Paint(HDC dc, const RECT& client);

  std::u16string cue_;
  int scroll_ = 0;  // pixels of the text left of the control's left edge
};

}  // namespace portal_field
