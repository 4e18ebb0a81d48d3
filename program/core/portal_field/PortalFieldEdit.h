// PortalFieldEdit: the behaviour attached to the field window's single-line edit control. It
// paints the control: the grey cue while the text is empty, else the text scrolled so that the
// caret shows, the selection and the caret (the platform's edit control keeps the text, the
// selection and the typing, and paints nothing itself), answers which character lies under a
// point, and shows the field's own context menu with paste-and-go and
// paste-and-open-in-a-popup-window beside the editing commands. Attached and destroyed by the
// field window; UI thread only.
#pragma once

#include <string>

#include "core_library/YzWindow.h"

namespace portal_field {

inline constexpr UINT kPasteAndGo = 0x8002;  // to the parent: carry out PasteAndGoText
inline constexpr UINT kEditMenu = 0x8003;    // to the parent: wParam 0 the menu opens, 1 it closed
inline constexpr UINT kCharFromPos = 0x00D7;  // the character under a client point (EM_CHARFROMPOS)

class PortalFieldEdit final : public YzWindow {
 public:
  static ComPtr<PortalFieldEdit> Make();

  void Attach(HWND edit);
  void SetCueText(const std::u16string& cue) { cue_ = cue; }
  // Repaints after the text, the selection or the focus changed.
  void Refresh();
  const std::u16string& PasteAndGoText() const { return pasteAndGo_; }
  // The context menu at the screen point; a point off every screen (the keyboard's menu key)
  // opens it on the nearest screen. The command chosen is carried out.
  void OnContextMenu(POINT screen);
  void RunMenuCommand(UINT command);

 private:
  friend ComObject;
  PortalFieldEdit() = default;
  ~PortalFieldEdit() override = default;
  void Paint(HDC dc, const RECT& client);
  std::size_t CharacterAt(int x) const;

  std::u16string cue_;
  std::u16string pasteAndGo_;
  int scroll_ = 0;  // pixels of the text left of the control's left edge
};

}  // namespace portal_field
