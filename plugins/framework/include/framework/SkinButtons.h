// The plug-ins' own buttons and panel frames: a windowless speed button with Unicode captions
// and image-list glyphs, a skin button with toggle, hover and keyboard focus, a button painted
// from three-slice pictures per state, and nine-patch frames. The buttons live on the UI thread
// inside a window of their owner, which forwards the mouse and calls Paint with a device
// context whose origin is the button's top-left corner.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Graphics.h"
#include "framework/ThreadTimer.h"
#include "framework/VirtualFocus.h"
#include "platform/com/object.h"
#include "platform/commctrl.h"

// Ends a paint early without an error.
class EAbortPaint : public std::exception {};

enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
// The push-button states of the theme that the skin painting chooses between.
enum TThemedButton { tbPushButtonNormal, tbPushButtonHot, tbPushButtonPressed, tbPushButtonDisabled, tbPushButtonDefaulted };

// Where a speed button puts its glyph and caption inside `client`.
struct TButtonLayoutResult {
  POINT glyphPos{};
  RECT textBounds{};
};
TButtonLayoutResult LayoutButton(const RECT& client, SIZE glyph, SIZE caption, TButtonLayout layout, int margin,
                                 int spacing, bool rightToLeft);

// Wide-character text drawing, as every caption here is drawn.
int DrawTextUnicode(HDC dc, const std::u16string& text, int count, UINT format, RECT& rect);

class TTntSpeedButton {
 public:
  virtual ~TTntSpeedButton() = default;

  int Width = 75, Height = 25;
  bool Enabled = true;
  bool Visible = true;
  std::u16string Caption;
  HFONT Font = nullptr;
  TButtonLayout Layout = blGlyphLeft;
  int Margin = -1, Spacing = 4;
  bool NoPrefix = false;
  bool RightToLeft = false;
  // The glyph bitmap with NumGlyphs images side by side (up, disabled, down), when no image
  // list is used.
  TBitmap* Glyph = nullptr;
  int NumGlyphs = 1;
  // Image lists are borrowed; a change repaints.
  void SetImageList(HIMAGELIST list);
  void SetDisableImageList(HIMAGELIST list);
  void SetHotImageList(HIMAGELIST list);
  void SetImageIndex(int index);
  int ImageIndex() const { return imageIndex_; }
  // Asked to repaint the button (the owner invalidates its rectangle).
  std::function<void()> OnInvalidate;
  std::function<void()> OnClick;

  virtual void Paint(HDC canvas);
  virtual void MouseDown(TMouseButton button, int x, int y);
  virtual void MouseUp(TMouseButton button, int x, int y);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void Click();
  bool MouseInControl() const { return mouseInControl_; }
  TButtonState State() const { return state_; }

 protected:
  virtual bool HasCustomBackground() { return false; }
  virtual bool DrawCustomBackground(HDC, TThemedButton, POINT&) { return false; }
  // The glyph (image list or bitmap) and the caption, laid out in `client` and moved by `offset`.
  void DrawGlyphAndCaption(HDC canvas, const RECT& client, POINT offset, TButtonState glyphState);
  virtual void DrawCaption(HDC canvas, RECT& bounds, TButtonState glyphState);
  // The caption's size for the layout; a descendant may cut it.
  virtual SIZE MeasureCaption(HDC canvas, int maxWidth);
  void Invalidate();
  // From inside a descendant's paint: paints the button once as the platform's speed button,
  // asks for a repaint and ends the paint (EAbortPaint, which Paint swallows).
  [[noreturn]] void PaintInheritedOnce(HDC canvas);

  // While set, every paint is the platform's speed button's; descendants' paints hand over to it.
  bool paintInherited_ = false;
  bool mouseInControl_ = false;
  bool dragging_ = false;
  TButtonState state_ = bsUp;

 private:
  SIZE GlyphSize() const;
  void DrawGlyph(HDC canvas, POINT at, TButtonState glyphState);
  void PaintAsPlatform(HDC canvas);

  HIMAGELIST imageList_ = nullptr, disableImageList_ = nullptr, hotImageList_ = nullptr;
  int imageIndex_ = -1;
};

using TCustomSkinButtonAdditionalDraw = std::function<void(class TCustomSkinButtonBase& sender, HDC canvas,
                                                           const RECT& rc, TButtonState state)>;

// The focus ring holds the button by its interface without counting: the button's owner
// decides its lifetime and removes it from the ring first.
class TCustomSkinButtonBase : public TTntSpeedButton, public tw::UncountedComObject<IVirtualFocusControl> {
 public:
  ~TCustomSkinButtonBase() override;

  bool DrawFocus = false;
  bool ToggleDown = false;
  bool NoAbortClick = false;
  int TextMaxWidth = 0;
  bool TextAlignLeft = false;
  COLORREF DisableTextColor = GetSysColor(COLOR_BTNSHADOW);
  bool Flat = false;
  bool Transparent = true;
  bool HoverButton = false;
  DWORD HoverTime = 200;
  std::function<void()> OnHover;
  std::function<void()> OnHoverButtonMouseDown;
  std::function<void()> OnVirtualEnter;
  TVirtualKeyEvent OnVirtualKeyDown, OnVirtualKeyUp;
  TCustomSkinButtonAdditionalDraw OnAdditionalDraw;
  std::function<void(TCustomSkinButtonBase& sender, TThemedButton& button)> OnCustomButtonState;

  bool Down() const { return down_; }
  void SetDown(bool down);
  bool VirtualFocused() const { return virtualFocused_; }
  TVirtualFocusControlManager* FocusManager() const { return focusManager_; }

  STDMETHODIMP_(TVirtualKeyEvent) GetOnVirtualKeyDown() override { return OnVirtualKeyDown; }
  STDMETHODIMP_(void) SetOnVirtualKeyDown(TVirtualKeyEvent handler) override { OnVirtualKeyDown = std::move(handler); }
  STDMETHODIMP_(TVirtualKeyEvent) GetOnVirtualKeyUp() override { return OnVirtualKeyUp; }
  STDMETHODIMP_(void) SetOnVirtualKeyUp(TVirtualKeyEvent handler) override { OnVirtualKeyUp = std::move(handler); }
  STDMETHODIMP_(TVirtualFocusControlManager*) GetFocusManager() override { return focusManager_; }
  STDMETHODIMP_(void) SetFocusManager(TVirtualFocusControlManager* manager) override { focusManager_ = manager; }
  STDMETHODIMP_(bool) GetVirtualFocused() override { return virtualFocused_; }
  STDMETHODIMP_(void) SetVirtualFocused(bool focused) override;
  STDMETHODIMP_(TTntSpeedButton*) GetControl() override { return this; }
  bool IsDownState() const { return ToggleDown ? down_ : state_ == bsDown && dragging_; }
  // MouseInControl from where the cursor is; `cursor` and `bounds` in one coordinate system.
  void RecalcHover(POINT cursor, const RECT& bounds);
  void KillHoverTimer();
  STDMETHODIMP_(void) DoVirtualKeyDown(WORD& key, UINT shift) override;
  STDMETHODIMP_(void) DoVirtualKeyUp(WORD& key, UINT shift) override;

  void Paint(HDC canvas) override;
  void MouseDown(TMouseButton button, int x, int y) override;
  void MouseUp(TMouseButton button, int x, int y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void Click() override;

 protected:
  void DrawCaption(HDC canvas, RECT& bounds, TButtonState glyphState) override;
  SIZE MeasureCaption(HDC canvas, int maxWidth) override;
  TThemedButton ThemedState();

 private:
  bool down_ = false;
  bool abortClick_ = false;
  DWORD downChangedTick_ = 0;
  bool downChanged_ = false;  // a fresh button has no last change to guard
  bool virtualFocused_ = false;
  TVirtualFocusControlManager* focusManager_ = nullptr;
  std::unique_ptr<TThreadTimer> hoverTimer_;
};

// The three slices of one state.
struct TSkinPicture {
  TPngImage Left, Middle, Right;
};

class TSkinImageBtn : public TCustomSkinButtonBase {
 public:
  TSkinPicture NormalPicture, HotPicture, PushedPicture, DisablePicture;
  TPngImage AddImageN, AddImageD;
  int AddImageLeft = 0, AddImageTop = 0;
  std::function<void()> OnCustomPaint;
  bool DontPaintSkin = false;
  void SetDefaultBackground(bool value);
  bool DefaultBackground() const { return defaultBackground_; }

  void Paint(HDC canvas) override;

 protected:
  bool HasCustomBackground() override { return !defaultBackground_; }
  bool DrawCustomBackground(HDC canvas, TThemedButton state, POINT& offset) override;

 private:
  bool defaultBackground_ = false;
};

// Corners in their own size, edges and centre stretched between them. Errors leave the frame
// partly drawn.
void DrawNinePatch(HDC canvas, const RECT& rect, const TPngImage& topLeft, const TPngImage& top,
                   const TPngImage& topRight, const TPngImage& left, const TPngImage& center, const TPngImage& right,
                   const TPngImage& bottomLeft, const TPngImage& bottom, const TPngImage& bottomRight);
// The nine-patch into `rect` of the bitmap, leaving the excluded rectangles untouched.
void DrawSkinFrameExcluding(TBitmap& bitmap, const RECT& rect, const std::vector<RECT>& excludes,
                            const TPngImage& topLeft, const TPngImage& top, const TPngImage& topRight,
                            const TPngImage& left, const TPngImage& center, const TPngImage& right,
                            const TPngImage& bottomLeft, const TPngImage& bottom, const TPngImage& bottomRight);
