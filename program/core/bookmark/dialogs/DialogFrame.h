// The frame that the bookmark and account dialogs built from in-memory templates share: the
// template header with its font rule, the start-up steps (texts translated, centred, the menu
// fonts and the graphics service's font on the controls, the task-dialog theme), the theme's
// panel and footnote band, the colour rules of the static texts and buttons, and message boxes
// owned by the dialog. A frame lives with its dialog object on the UI thread and owns the fonts,
// brush and theme handle it makes, which go with the frame.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/atl/dialog.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace bookmark_dialogs {

// Starts the template: the extended header at 0, 0 with the caption, the size in dialog units,
// the style and "Segoe UI" 9 pt from Windows Vista on, "Tahoma" 8 pt before (weight 400, not
// italic, the default character set).
void StartFrameTemplate(WTL::CMemDlgTemplate& t, LPCWSTR caption, short cx, short cy, DWORD style);

// The modal style of the framed dialogs.
inline constexpr DWORD kFramedModalStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// How the static texts and buttons of a framed dialog get their colours.
enum class FrameColours {
  kDefault,      // the system's
  kWindowStyle,  // transparent on the theme, else the widget style ".Window"
};

// What a dialog asks of the frame at WM_INITDIALOG.
struct FrameSteps {
  bool translateSetsFont = false;
  bool centreOverParent = false;  // over its parent window rather than its owner
  std::initializer_list<int> menuFontIds = {};
  std::initializer_list<int> boldFontIds = {};
  bool graphicsServiceFont = false;
  bool theme = true;
};

class DialogFrame {
 public:
  // `bandFraction`: the share of the client height that the theme's footnote band takes.
  DialogFrame(double bandFraction, FrameColours colours) : bandFraction_(bandFraction), colours_(colours) {}
  ~DialogFrame();
  DialogFrame(const DialogFrame&) = delete;
  DialogFrame& operator=(const DialogFrame&) = delete;

  void Initialize(HWND dialog, const FrameSteps& steps);
  // The theme's panel and band for WM_PAINT, then what `over` draws (a dialog's logo and
  // heading); false, painting nothing, while no theme is open and nothing is to be drawn over.
  bool Paint(const std::function<void(HDC)>& over = {});
  // The answer to a control-colour message under the colour rule; 0 leaves it to the default.
  INT_PTR ControlColour(UINT message, HDC dc);
  // A message box owned by the dialog: the owner property is written before each box.
  int ShowOwnedMessageBox(const std::u16string& text, UINT type, const std::u16string& caption) const;
  void WriteMessageBoxOwner() const;
  // Closes the theme handle; the dialog calls it as it ends.
  void Close();

  HWND window() const { return window_; }
  HFONT menuFont() const { return menuFont_; }
  bool themed() const { return theme_ != nullptr; }

 private:
  HWND window_ = nullptr;
  double bandFraction_;
  FrameColours colours_;
  HTHEME theme_ = nullptr;
  HFONT menuFont_ = nullptr;
  HFONT boldFont_ = nullptr;
  HBRUSH background_ = nullptr;
  COLORREF textColour_ = 0, backgroundColour_ = 0xFFFFFF;
};

// The ".Window" colours read from the widget style as "RRGGBB" texts: black text and a white
// background when a value is missing or out of range. Answers them in the system's colour order.
void ReadWindowStyleColours(COLORREF* text, COLORREF* background);
// One such value; `fallback` when missing, not hexadecimal or beyond 0xFFFFFF.
COLORREF ParseStyleColour(const std::u16string& text, COLORREF fallback);

}  // namespace bookmark_dialogs
