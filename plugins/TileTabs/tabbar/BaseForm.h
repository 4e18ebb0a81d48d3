// What the module's small windows share: the bounds of the controls they draw, scaled once from
// their 96-DPI design; labels measured in the UI font; and the form base, a native popup window
// that moves only when its rectangle really changes. UI thread.
#pragma once

#include <functional>
#include <string>

#include "framework/ServiceCoreWrap.h"
#include "images/TabbarImageRes.h"
#include "platform/gdi.h"
#include "platform/user.h"

// A drawn control's place in its window, and the margins it keeps from its neighbours.
struct TControlBounds {
  double X = 0, Y = 0, Width = 0, Height = 0;
  double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
};

// Each size and place (and with `withMargins` each margin) through ScaleFloat; nothing for null.
void ScaleImageControl(TControlBounds* image, bool withMargins);
void ScaleLabelControl(TControlBounds* label, bool withMargins);
void ScaleLayoutControl(TControlBounds* layout, bool withMargins);
// Size and place only.
void ScaleEditControl(TControlBounds* edit);

// A line of text drawn in a font: its bounds, the font (face and pixel size, bold) and colour.
struct TTextLabel {
  TControlBounds Bounds;
  std::u16string Text;
  std::u16string FaceName;
  double Size = 12;  // pixels
  bool Bold = false;
  COLORREF Color = RGB(0, 0, 0);
  HFONT CreateFont() const;
  // The text's own width and height in its font; 0 x 0 for no text.
  SIZE NaturalSize() const;
};

// The label's height for an empty text, else its text's height in its font.
double LabelTextHeight(const TTextLabel& label);
// The height of a line in the label's font (an empty label measures "あ"), plus 4.
int LabelHeightForFont(TTextLabel& label);
// The UI font of the graphics service: its face and its height in pixels at the module DPI;
// false (and nothing) without the service or its font.
bool GetUIFont(IServiceCoreWrap* serviceCore, std::u16string* faceName, int* height);
// The label takes the UI font at sizeBase plus the font's pixel height, bold when asked, and the
// colour with `setColor`; false, leaving the label as it was, without the font.
bool ApplyUIFontToLabel(IServiceCoreWrap* serviceCore, bool bold, TTextLabel* label, COLORREF color, bool setColor,
                        double sizeBase);

// The colour of a form's background that its window leaves out, so that only its pictures show.
inline constexpr COLORREF kFormColourKey = RGB(255, 0, 255);
// Draws what `draw` paints on a transparent canvas of the client's size onto the colour key:
// whole where it covers at least half of a pixel, left out elsewhere, since the key admits no
// half-covered pixels.
void PaintOnColourKey(HDC dc, const RECT& client, const std::function<void(Gdiplus::Graphics&)>& draw);
void PaintOnColourKey(HDC dc, const RECT& client, TBitmap* picture, const Gdiplus::Rect& at);

// Makes the form's popup window a child of the host's window and hands its handle out as the
// control's window, as the core hosts a plug-in's control.
void HostAsChildControl(HWND form, YzIHandle* parent, IServiceCoreWrap* serviceCore, YzIHandle** window);

class TBaseFormXE7 {
 public:
  TBaseFormXE7() = default;
  virtual ~TBaseFormXE7();
  TBaseFormXE7(const TBaseFormXE7&) = delete;
  TBaseFormXE7& operator=(const TBaseFormXE7&) = delete;

  HWND Handle() const { return window_; }
  // Moves the native window only when its rectangle differs; raises OnResize when the size
  // changed. Nothing when all four are the form's already.
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Visible() const { return window_ && IsWindowVisible(window_); }
  // Shown without taking the focus.
  void ShowNoActivate();
  void Hide();
  void Invalidate() const;
  // Gives the window to `owner` when it has another.
  void AttachTo(HWND owner);
  std::function<void()> OnResize;

 protected:
  // A hidden, borderless popup window of the class (registered once, released with the module's
  // last window) that answers nothing to hits; its messages go to WindowMessage.
  bool CreateHandle(const char16_t* className, DWORD extendedStyle);
  virtual void Paint(HDC dc, const RECT& client) = 0;
  // True when handled; `result` is then returned.
  virtual bool WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};
