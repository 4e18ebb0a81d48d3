// DrawCommandRenderer: paints one widget document onto one surface (a device context, a window
// or an image). It owns the surface's render targets (a GDI one, and a Direct2D one where that
// exists, used while the setting allows and dropped at its first failure), the document and its
// render rectangle, the font table of the draw commands and the colours of the paint; it lays
// the document out (at the screen's DPI) and renders it through the draw commands. Made by
// GraphicsService (through the factory it is given), which it borrows. UI thread only; the reference count is atomic.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DrawCommands.h"
#include "RenderResources.h"
#include "RenderTarget.h"
#include "core_library/ImageObject.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIDrawCommandRenderer.h"
#include "core_library/YzIGraphicsService.h"
#include "platform/com/object.h"

class DrawCommandRenderer final : public tw::ComObject<DrawCommandRenderer, YzIDrawCommandRenderer>,
                                  private DrawCommandCanvas {
 public:

  STDMETHODIMP AddImage(IUnknown* image, const RECT* destination, const RECT* source) override;
  STDMETHODIMP AddBox(IUnknown* image, const RECT* destination, const RECT* source, const RECT* border) override;
  STDMETHODIMP AddString(YzIFontObject* font, LPCWSTR text, const RECT* rect) override;
  STDMETHODIMP MeasureText(YzIFontObject* font, LPCWSTR text, bool prefix, RECT* measured) override;
  STDMETHODIMP GetDocument(YzIXmlDocument** document) override;
  STDMETHODIMP SetDocument(YzIXmlDocument* document, const RECT* rect) override;
  STDMETHODIMP SetRect(const RECT* rect) override;
  STDMETHODIMP GetContentSize(SIZE* size) override;
  STDMETHODIMP GetMaximumSize(SIZE* size) override;
  STDMETHODIMP GetPreferredSize(SIZE* size) override;
  STDMETHODIMP Layout() override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Render(YzIXmlElement* element) override;
  STDMETHODIMP SetBackgroundColor(DWORD color) override;
  STDMETHODIMP SetThemeBackground(INT state, const RECT* part, const RECT* second) override;
  STDMETHODIMP SetTextColor(DWORD color) override;

  // Each replaces both targets; E_FAIL when no GDI target can be made for the surface.
  HRESULT InitDcTarget(HDC dc, const RECT& rect);
  HRESULT InitWindowTarget(HWND window, const RECT& rect);
  // The image's own pixels (the renderer keeps the image alive), or a bare GDI+ bitmap drawn
  // through a copy.
  HRESULT InitImageTarget(CachedImage* image, const RECT& rect);
  HRESULT InitImageTarget(Gdiplus::Bitmap* bitmap, const RECT& rect);

  float Factor() const { return factor_; }

 private:
  friend ComObject;
  explicit DrawCommandRenderer(YzIGraphicsService* graphics);
  ~DrawCommandRenderer() override;

  HRESULT AddItem(const char16_t* method, const std::u16string& source, const std::u16string* font,
                  const std::u16string* text, const RECT* sourceRect, const RECT* rect, const RECT* border);
  void BeginDraw();
  void EndDraw();
  // Runs one target operation on the Direct2D target while it is in use, else (or after it
  // failed there, dropping it) on the GDI target.
  template <class Operation>
  HRESULT Dispatch(Operation operation);
  bool MeasureWithFont(const std::u16string& fontText, const std::u16string& text, bool prefix, SIZE& size);
  // Themed text under desktop composition, with the coloured glow; false when the themed
  // drawing failed and GDI text is to be drawn instead.
  bool DrawComposedString(HDC dc, const std::u16string& text, const RECT& area, UINT format, COLORREF color,
                          const GlowRequest& glow);
  void FireOnSize(const std::u16string& binding, const std::u16string& id, int width, int height);

  // DrawCommandCanvas
  float ScaleFactor() const override { return factor_; }
  int ScaleByDpi(int length) const override;
  uint32_t DefaultTextColor() const override;
  COLORREF BackgroundColor() const override;
  std::optional<CanvasImage> FindImage(const std::u16string& address) override;
  void DrawImage(const CanvasImage& image, const RECT& destination, const RECT& source) override;
  void DrawIcon(const CanvasImage& image, const RECT& destination, const RECT& source) override;
  void FillSolid(const RECT& area, COLORREF color) override;
  bool HasFont(const std::u16string& fontText) override;
  bool CreateFont(const std::u16string& fontText, const FontSpec& font) override;
  void DrawString(const std::u16string& fontText, const std::u16string& text, const RECT& area, UINT format,
                  const GlowRequest& glow) override;
  std::optional<RECT> SurfaceBounds() const override;

  ULONG_PTR gdiplusToken_ = 0;
  bool comInitialized_ = false;
  ComPtr<CachedImage> surfaceImage_;  // the image drawn into, when the surface is one
  std::shared_ptr<RenderTarget> gdiTarget_;
  std::shared_ptr<RenderTarget> direct2DTarget_;  // none where the system has no Direct2D
  bool useDirect2D_ = true;
  // Alpha, blue, green, red: the byte order the skins' stored colours are written for.
  BYTE background_[4] = {0, 0, 0, 0};
  BYTE textColor_[4] = {0, 0, 0, 0};
  YzIGraphicsService* graphics_;        // borrowed: the service outlives its renderers
  IRenderImageCache* imageCache_ = nullptr;  // the same service's cache, borrowed likewise
  INT themeState_ = 0;
  RECT themePart_{};
  int dpiX_ = 96;
  int dpiY_ = 96;
  float factor_ = 1.0f;
  ComPtr<YzIXmlDocument> document_;
  RECT rect_{};
  std::map<std::u16string, ComPtr<YzIFontObject>> fonts_;
  // The images drawn by the paint in progress stay alive until it ends.
  std::vector<ComPtr<CachedImage>> paintImages_;
};

ComPtr<DrawCommandRenderer> CreateDrawCommandRenderer(YzIGraphicsService* graphics);
// The renderer factory GraphicsService is given (RendererFactory).
HRESULT MakeDrawCommandRenderer(YzIGraphicsService* graphics, const RendererSurface& surface, const RECT& rect,
                                YzIDrawCommandRenderer** out);

// The stored colour bytes as the 32-bit value that the targets read in memory order.
DWORD TargetFillColor(const BYTE bytes[4]);
