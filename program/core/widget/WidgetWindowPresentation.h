// WidgetWindowPresentation: what a widget window shows. It owns the back buffer and the render
// target that draws into it, the window's colours, painting (suspended while the window asks
// so), the desktop-glass margins, the active look and the tooltip. Owned by its window and
// made before the native window; UI thread.
#pragma once

#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIDrawCommandRenderer.h"
#include "core_library/YzIXml.h"
#include "platform/gdi.h"
#include "platform/user.h"

class XmlWidgetWindow;

// The off-screen surface of a window: a 32-bit top-down DIB section in a memory DC that comes
// from a small process-wide cache. Sizes are rounded up to the next step of 512 pixels so that
// ordinary resizing keeps the surface. Owned by its window, UI thread.
class WidgetBackBuffer {
 public:
  static constexpr int kStep = 512;
  // (value with the low 9 bits cleared) + 512: 0..511 give 512, 512..1023 give 1024.
  static int RoundedSize(int value) { return (value & ~(kStep - 1)) + kStep; }

  WidgetBackBuffer() = default;
  WidgetBackBuffer(const WidgetBackBuffer&) = delete;
  WidgetBackBuffer& operator=(const WidgetBackBuffer&) = delete;
  ~WidgetBackBuffer() { Release(); }

  // A new surface of width x height; false (and no bitmap) when the DIB section fails.
  bool Create(int width, int height);
  // Deselects and deletes the bitmap and gives the DC back to the cache.
  void Release();

  HDC Dc() const { return dc_; }
  HBITMAP Bitmap() const { return bitmap_; }
  const DWORD* Bits() const { return static_cast<const DWORD*>(bits_); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Exists() const { return dc_ != nullptr; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

class WidgetWindowPresentation {
 public:
  explicit WidgetWindowPresentation(XmlWidgetWindow& window);
  WidgetWindowPresentation(const WidgetWindowPresentation&) = delete;
  WidgetWindowPresentation& operator=(const WidgetWindowPresentation&) = delete;

  // A back buffer for the client size (kept while the rounded size stays) and its render
  // target; a new target is laid out with the window's layout.
  void EnsureBackBuffer(int width, int height);
  void BlitBackBuffer(HDC dc, POINT point);
  // Gives the back buffer up: the next EnsureBackBuffer makes it, and its render target, anew.
  void ReleaseBackBuffer() { backBuffer_.Release(); }
  // Gives the back buffer and the render target up, at the window's end.
  void ReleaseSurface() {
    backBuffer_.Release();
    renderer_.Reset();
  }
  // Shows what the render target drew, at once unless inside a sent message.
  void PresentFrame();
  // Lays out, renders everything and shows it.
  void RedrawContent();
  // Renders what the listeners of one mouse dispatch asked to redraw, then presents it.
  void RenderDirtyIds(const std::vector<std::u16string>& dirty);
  void RedrawActiveState();
  // Gives the render target the window's colours.
  void ApplyColours();
  // The colours of the layout's root, else of the ".Window" style, else the defaults.
  void ReadColours(YzIXmlElement* root);
  void UpdateGlassMargins();
  void ClearGlassBands();

  // The tooltip, made at its first text.
  void ShowTooltip(const std::u16string& text);
  void HideTooltip();
  // Whether an element under the client point has a tooltip; with `show` its text is shown
  // unless it already is.
  bool ShowTooltipAt(POINT client, bool show);
  // Whether the tooltip of an element shows.
  bool TooltipShown() const { return !tooltipText_.empty(); }
  // The hover time of the first element under the point that has a tooltip.
  bool GetTooltipTime(POINT client, UINT* milliseconds);

  void SuspendPaint(bool suspend) { paintSuspended_ = suspend; }
  bool PaintSuspended() const { return paintSuspended_; }

  // --- the events "XmlWidget.Redraw" and "XmlWidget.ComboDropEnter" / "...Leave" ---
  HRESULT OnRedrawEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnComboDropEvent(LPCWSTR eventId, YzIEvent* event);

  // --- message handlers ---
  LRESULT OnPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnEraseBackground(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnActiveLook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  YzIDrawCommandRenderer* Renderer() const { return renderer_.Get(); }
  const WidgetBackBuffer& BackBuffer() const { return backBuffer_; }
  DWORD BackgroundColor() const { return backgroundColor_; }
  DWORD TextColor() const { return textColor_; }
  const RECT& GlassMargins() const { return glassMarginsSet_; }
  HWND Tooltip() const { return tooltip_; }

 private:
  bool ForThisWindow(YzIStringDictionary* parameters) const;

  XmlWidgetWindow& window_;
  WidgetBackBuffer backBuffer_;
  ComPtr<YzIDrawCommandRenderer> renderer_;
  DWORD backgroundColor_ = 0;
  DWORD textColor_ = 0;
  bool paintSuspended_ = false;
  RECT glassMarginsSet_{0, 0, 0, 0};  // left, top, right, bottom last given to SetGlassMargins
  HWND tooltip_ = nullptr;
  std::u16string tooltipText_;  // the id of the element whose tooltip shows
};
