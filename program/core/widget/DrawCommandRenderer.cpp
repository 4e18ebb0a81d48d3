/*
 * Builds, lays out and paints a document of drawing items. The Add methods append items to the
 * document that Reset creates or SetDocument supplies; Layout runs the layout pass over its root;
 * Render fills the background and hands the renderer itself to DrawElement as the canvas. Target
 * operations go through Dispatch, which prefers Direct2D and changes to GDI after a failure, while
 * text and solid fills use the GDI target's device context directly. One of the Init methods must
 * have succeeded before anything can be drawn.
 */
#include "DrawCommandRenderer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "AttributeTable.h"
#include "Direct2DRenderTarget.h"
#include "RenderResources.h"
#include "WidgetLayoutPass.h"
#include "XmlElement.h"
#include "core_library/Contract.h"
#include "core_library/HResultGuard.h"
#include "core_library/ImageObject.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextTranslation.h"
#include "core_library/ThemeTextCompat.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIServices.h"
#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

constexpr int kSrcRect = 0x102, kBorderRect = 0x103, kDefSize = 0x10C;
constexpr UINT kImageFileLifetime = 2147483647;
constexpr UINT kResourceImageLifetime = 1;

// The result is empty both when the service is missing and when it lacks the interface T, so
// callers need a single check.
template <class T>
ComPtr<T> Service(const char* name) {
  UnknownPtr service;
  if (FAILED(GetServiceByContract(service.Put(), MakeContract(name).c_str()))) return {};
  return service.template As<T>();
}

// Windows 10 and later draw no theme background behind the widgets; asked once per process.
bool IsWindows10OrLater() {
  // A failed version query counts as an older system, and that answer too is kept for the life of
  // the process.
  static const bool answer = [] {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExW(&info) && info.dwMajorVersion >= 10;
  }();
  return answer;
}

RECT OwnRect(YzIXmlElement* e, int code) {
  RECT r{};
  // On failure a fresh empty rectangle is returned, not `r`, which the call may have written in
  // part.
  if (!e || FAILED(e->GetOwnRect(code, &r, 0, 0, 0, 0))) return RECT{};
  return r;
}

ComPtr<YzIXmlElement> RootOf(YzIXmlDocument* document) {
  ComPtr<YzIXmlElement> root;
  if (document) document->GetRoot(root.Put());
  return root;
}

// Sizes made of a definition's numbers, which may lie anywhere in the 32-bit range.
LONG Clamped32(int64_t n) { return static_cast<LONG>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)); }
// Subtracts in 64 bits before clamping: 2000000000 - (-2000000000) is 4000000000 and gives
// 2147483647 where a 32-bit difference would overflow.
LONG ClampedDifference(LONG a, LONG b) { return Clamped32(int64_t{a} - b); }

std::u16string Utf16OfStringObject(YzIString* text) {
  LPCWSTR buffer = nullptr;
  if (!text || FAILED(text->GetBuffer(&buffer)) || !buffer) return {};
  return buffer;
}

}  // namespace

// Copies the bytes in memory order, so on a little-endian processor bytes[0] becomes the low byte:
// FF 11 22 33 gives 0x332211FF. Direct2DRenderTarget::Clear reads alpha from that low byte.
DWORD TargetFillColor(const BYTE bytes[4]) {
  DWORD value = 0;
  std::memcpy(&value, bytes, 4);
  return value;
}

ComPtr<DrawCommandRenderer> CreateDrawCommandRenderer(YzIGraphicsService* graphics) {
  return DrawCommandRenderer::Make(graphics);
}

// Creates a renderer and binds it to the surface that `surface.kind` selects. `*out` is null on
// every failure after the pointer check; on success the caller owns the one reference.
HRESULT MakeDrawCommandRenderer(YzIGraphicsService* graphics, const RendererSurface& surface, const RECT& rect,
                                YzIDrawCommandRenderer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<DrawCommandRenderer> made = CreateDrawCommandRenderer(graphics);
  if (!made) return E_FAIL;
  // Stays in force for a kind that no case handles, so such a renderer is not handed out.
  HRESULT hr = E_FAIL;
  switch (surface.kind) {
    case RendererSurface::Kind::Dc:
      hr = made->InitDcTarget(surface.dc, rect);
      break;
    case RendererSurface::Kind::Window:
      hr = made->InitWindowTarget(surface.window, rect);
      break;
    case RendererSurface::Kind::GdiplusBitmap:
      hr = made->InitImageTarget(surface.bitmap, rect);
      break;
    case RendererSurface::Kind::CachedImage:
      hr = made->InitImageTarget(surface.image, rect);
      break;
  }
  // Returning here lets `made` release the half-built renderer. The cause is not passed on: each
  // failure becomes E_FAIL.
  if (FAILED(hr)) return E_FAIL;
  *out = made.Detach();
  return S_OK;
}

DrawCommandRenderer::DrawCommandRenderer(YzIGraphicsService* graphics) : graphics_(graphics) {
  if (graphics) {
    // Borrowed like the service itself: both live as long as the service.
    IRenderImageCache* cache = nullptr;
    if (SUCCEEDED(graphics->QueryInterface(__uuidof(IRenderImageCache), reinterpret_cast<void**>(&cache))) && cache) {
      imageCache_ = cache;
      cache->Release();
    }
  }
  // S_FALSE, for a thread already initialised, also counts as success and needs its
  // CoUninitialize. When the call fails, the destructor must not undo an initialisation that
  // belongs to somebody else.
  comInitialized_ = SUCCEEDED(CoInitialize(nullptr));
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr);
}

// Releases the members by hand, because their own destructors would run only after this body, when
// GDI+ is shut down and COM may be gone. Targets and images hold GDI+ objects, so they go before
// GdiplusShutdown.
DrawCommandRenderer::~DrawCommandRenderer() {
  fonts_.clear();
  document_.Reset();
  direct2DTarget_.reset();
  gdiTarget_.reset();
  surfaceImage_.Reset();
  paintImages_.clear();
  Gdiplus::GdiplusShutdown(gdiplusToken_);
  if (comInitialized_) CoUninitialize();
}

HRESULT DrawCommandRenderer::InitDcTarget(HDC dc, const RECT& rect) {
  // The GDI target alone decides the result. The Direct2D target is an extra that may be null;
  // CreateSystemDirect2DFactory gives no factory, so drawing goes to GDI.
  gdiTarget_ = CreateGdiDcTarget(dc);
  // Let go only after the GDI target has been replaced, since the earlier one may have been
  // drawing on this image.
  surfaceImage_.Reset();
  direct2DTarget_ = Direct2DRenderTarget::CreateForDC(CreateSystemDirect2DFactory(), dc, rect);
  return gdiTarget_ ? S_OK : E_FAIL;
}

HRESULT DrawCommandRenderer::InitWindowTarget(HWND window, const RECT& rect) {
  gdiTarget_ = CreateGdiWindowTarget(window);
  surfaceImage_.Reset();
  direct2DTarget_ = Direct2DRenderTarget::CreateForWindow(CreateSystemDirect2DFactory(), window, rect);
  return gdiTarget_ ? S_OK : E_FAIL;
}

HRESULT DrawCommandRenderer::InitImageTarget(CachedImage* image, const RECT& rect) {
  gdiTarget_ = image ? CreateGdiImageTarget(image->Image()) : nullptr;
  direct2DTarget_ = image ? Direct2DRenderTarget::CreateForImage(CreateSystemDirect2DFactory(), image->Image().bitmap.get(), rect)
                          : nullptr;
  // Holds a reference for as long as the target draws on the image's pixels. A null image leaves
  // both targets null, and the call fails.
  surfaceImage_ = gdiTarget_ ? ComPtr<CachedImage>(image) : nullptr;
  return gdiTarget_ ? S_OK : E_FAIL;
}

HRESULT DrawCommandRenderer::InitImageTarget(Gdiplus::Bitmap* bitmap, const RECT& rect) {
  gdiTarget_ = CreateGdiBitmapTarget(bitmap);
  surfaceImage_.Reset();
  direct2DTarget_ = Direct2DRenderTarget::CreateForImage(CreateSystemDirect2DFactory(), bitmap, rect);
  return gdiTarget_ ? S_OK : E_FAIL;
}

// Runs one operation on the Direct2D target if it is there and switched on, otherwise on GDI. A
// single failure drops the Direct2D target until the next Init call and repeats the same operation
// on GDI, so an operation may run twice and must allow it. Switching the setting off only bypasses
// the target and keeps it for later.
template <class Operation>
HRESULT DrawCommandRenderer::Dispatch(Operation operation) {
  if (useDirect2D_ && direct2DTarget_) {
    HRESULT hr = operation(*direct2DTarget_);
    if (SUCCEEDED(hr)) return hr;
    direct2DTarget_.reset();
  }
  if (!gdiTarget_) return E_FAIL;
  return operation(*gdiTarget_);
}

// Reads the setting again at each call, so a change takes effect with the next painting. Without a
// property service the previous choice stands.
void DrawCommandRenderer::BeginDraw() {
  // Only "false" turns Direct2D off.
  if (ComPtr<YzIPropertyService> properties = ServiceByName<YzIPropertyService>("PropertyService"))
    useDirect2D_ = ReadSettingFlag(properties.Get(), u"client.GraphicsService-UseDirect2D", true);
  Dispatch([](RenderTarget& t) { return t.BeginDraw(); });
}

void DrawCommandRenderer::EndDraw() {
  Dispatch([](RenderTarget& t) { return t.EndDraw(); });
}

// Appends one item element to the document's root and writes its attributes. A null font, text or
// rectangle leaves that attribute out altogether, which is not the same as storing an empty one.
// Without a document there is no root, and the call fails with nothing added.
HRESULT DrawCommandRenderer::AddItem(const char16_t* method, const std::u16string& source, const std::u16string* font,
                                     const std::u16string* text, const RECT* sourceRect, const RECT* rect,
                                     const RECT* border) {
  ComPtr<YzIXmlElement> root = RootOf(document_.Get());
  if (!root) return E_FAIL;
  ComPtr<YzIXmlElement> marker, item;
  document_->GetEndMarker(marker.Put());
  if (FAILED(document_->CreateElement(root.Get(), marker.Get(), item.Put())) || !item) return E_FAIL;
  item->SetText(attr::kTagName, u"item");
  item->SetText(attr::kMethod, method);
  // A new id for each item, so two items with the same source can still be told apart.
  CStringW id = CreateGuidString();
  item->SetText(attr::kId, id.GetString());
  item->SetText(attr::kSrcId, source.c_str());
  if (font) item->SetText(attr::kFontId, font->c_str());
  if (text) item->SetText(attr::kText, text->c_str());
  auto store = [&](int code, const RECT* r) {
    if (r) item->SetRect(code, r->left, r->top, r->right, r->bottom);
  };
  store(kSrcRect, sourceRect);
  store(attr::kRect, rect);
  store(kBorderRect, border);
  return S_OK;
}

// Records the image by its source text only. The document takes no reference to the image object,
// so the caller may release it after the call. An object without the renderer's private image data
// is refused.
STDMETHODIMP DrawCommandRenderer::AddImage(IUnknown* image, const RECT* destination, const RECT* source) {
  if (!image || !destination || !source) return E_INVALIDARG;
  return GuardHResult([&] {
    if (!GetImagePrivateData(image)) return E_FAIL;
    return AddItem(u"drawimage", GetImageSourceText(image), nullptr, nullptr, source, destination, nullptr);
  });
}

STDMETHODIMP DrawCommandRenderer::AddBox(IUnknown* image, const RECT* destination, const RECT* source,
                                         const RECT* border) {
  if (!image || !destination || !source || !border) return E_INVALIDARG;
  return GuardHResult([&] {
    if (!GetImagePrivateData(image)) return E_FAIL;
    return AddItem(u"drawbox", GetImageSourceText(image), nullptr, nullptr, source, destination, border);
  });
}

// The font's key is written into the item as its source and its font id, and the font object is
// kept under the same key in `fonts_`, where DrawString looks it up.
STDMETHODIMP DrawCommandRenderer::AddString(YzIFontObject* font, LPCWSTR text, const RECT* rect) {
  if (!font || !text || !rect) return E_INVALIDARG;
  return GuardHResult([&] {
    IRenderFont* object = AsRenderFont(font);
    if (!object) return E_FAIL;
    if (!RootOf(document_.Get())) return E_FAIL;
    const std::u16string key = object->GetKey();
    const std::u16string body = text;
    HRESULT hr = AddItem(u"drawstring", key, &key, &body, rect, nullptr, nullptr);
    // Entered only after the item was added, so a failed call leaves no font behind. The reference
    // keeps the font alive after the caller has released it.
    if (SUCCEEDED(hr)) fonts_[key] = ComPtr<YzIFontObject>(font);
    return hr;
  });
}

STDMETHODIMP DrawCommandRenderer::MeasureText(YzIFontObject* font, LPCWSTR text, bool prefix, RECT* measured) {
  if (!font || !text) return E_INVALIDARG;
  if (!measured) return E_POINTER;
  IRenderFont* object = AsRenderFont(font);
  if (!object) return E_FAIL;
  // Also the answer when there is no GDI target: the call then succeeds with a rectangle of 1 x 1.
  RECT r{0, 0, 1, 1};
  if (gdiTarget_) {
    HDC dc = gdiTarget_->GetDC();
    HGDIOBJ previous = SelectObject(dc, object->GetHFONT());
    // DT_CALCRECT only measures and draws nothing. With `prefix`, an ampersand marks the next
    // letter and takes no width of its own, so "&File" measures like "File"; without it the
    // ampersand is measured as a character.
    DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | (prefix ? 0u : UINT(DT_NOPREFIX)));
    // The caller's font must leave the device context before the context is given back.
    SelectObject(dc, previous);
    gdiTarget_->ReleaseDC(dc);
  }
  *measured = r;
  return S_OK;
}

STDMETHODIMP DrawCommandRenderer::GetDocument(YzIXmlDocument** document) {
  // The temporary pointer adds a reference and Detach passes it to the caller, who must release
  // it. Without a document the call succeeds and gives null.
  if (!document) return E_POINTER;
  *document = ComPtr<YzIXmlDocument>(document_).Detach();
  return S_OK;
}

STDMETHODIMP DrawCommandRenderer::SetDocument(YzIXmlDocument* document, const RECT* rect) {
  if (!document || !rect) return E_INVALIDARG;
  document_ = ComPtr<YzIXmlDocument>(document);
  // Stored before Layout runs, which takes the available width and height from it.
  rect_ = *rect;
  return GuardHResult([&] {
    Layout();
    return S_OK;
  });
}

// Stores the rectangle and nothing more: the elements keep their positions until Layout is called,
// whereas SetDocument lays out by itself.
STDMETHODIMP DrawCommandRenderer::SetRect(const RECT* rect) {
  if (!rect) return E_INVALIDARG;
  rect_ = *rect;
  return S_OK;
}

STDMETHODIMP DrawCommandRenderer::GetContentSize(SIZE* size) {
  if (!size) return E_POINTER;
  ComPtr<YzIXmlElement> root = RootOf(document_.Get());
  if (!root) return E_FAIL;
  const RECT r = OwnRect(root.Get(), attr::kRect), m = OwnRect(root.Get(), attr::kMarginRect);
  // The root's own size plus the margins on both sides: a rectangle from 10 to 110 with margins of
  // 5 and 5 gives a width of 110. The sum is made in 64 bits and then clamped.
  size->cx = Clamped32(int64_t{r.right} - r.left + m.left + m.right);
  size->cy = Clamped32(int64_t{r.bottom} - r.top + m.top + m.bottom);
  return S_OK;
}

STDMETHODIMP DrawCommandRenderer::GetMaximumSize(SIZE* size) {
  if (!size) return E_POINTER;
  if (!RootOf(document_.Get())) return E_FAIL;
  *size = SIZE{10000, 10000};
  return S_OK;
}

STDMETHODIMP DrawCommandRenderer::GetPreferredSize(SIZE* size) {
  if (!size) return E_POINTER;
  ComPtr<YzIXmlElement> root = RootOf(document_.Get());
  if (!root) return E_FAIL;
  SIZE content{};
  GetContentSize(&content);
  // Starts as the content size, and the same numbers go to GetOwnRect as its last four arguments,
  // where OwnRect passes zeros. A "def-size" read as 10,10,210,110 gives 200 x 100.
  RECT preferred{0, 0, content.cx, content.cy};
  root->GetOwnRect(kDefSize, &preferred, 0, 0, content.cx, content.cy);
  *size = SIZE{ClampedDifference(preferred.right, preferred.left), ClampedDifference(preferred.bottom, preferred.top)};
  return S_OK;
}

// Measures one line of text for the layout pass, with the same flags as MeasureText. On false,
// `size` is left untouched, so the caller must look at the result before using it.
bool DrawCommandRenderer::MeasureWithFont(const std::u16string& fontText, const std::u16string& text, bool prefix,
                                          SIZE& size) {
  // EnsureFont has to come before the lookup below, which takes the font from `fonts_` under the
  // same text.
  if (!gdiTarget_ || !EnsureFont(*this, fontText)) return false;
  IRenderFont* font = AsRenderFont(fonts_[fontText].Get());
  if (!font) return false;
  HDC dc = gdiTarget_->GetDC();
  HGDIOBJ previous = SelectObject(dc, font->GetHFONT());
  RECT r{0, 0, 1, 1};
  DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | (prefix ? 0u : UINT(DT_NOPREFIX)));
  SelectObject(dc, previous);
  gdiTarget_->ReleaseDC(dc);
  size = SIZE{r.right - r.left, r.bottom - r.top};
  return true;
}

// Tells the event service about a new element size, with the size as one text, "200,100" for 200 x
// 100. Without the service or the dictionary the event is dropped silently, and the layout goes
// on.
void DrawCommandRenderer::FireOnSize(const std::u16string& binding, const std::u16string& id, int width,
                                     int height) {
  ComPtr<YzIEventService> events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"id", id.c_str());
  const std::u16string size = tw::Utf8ToUtf16(std::to_string(width) + "," + std::to_string(height));
  parameters->SetValue(u"size", size.c_str());
  events->FireEvent(binding.c_str(), u"RenderTarget", parameters.Get(), false, false, nullptr);
}

// Computes the positions of all elements for the width and height of `rect_`. It needs a
// registered WidgetService and a root that can be reached as an XmlElement; otherwise it fails
// without running the pass.
STDMETHODIMP DrawCommandRenderer::Layout() {
  if (!ServiceByName<IUnknown>("WidgetService")) return E_FAIL;
  return GuardHResult([&] {
    ComPtr<YzIXmlElement> root = RootOf(document_.Get());
    XmlElement* element = root ? XmlElement::FromInterface(root.Get()) : nullptr;
    if (!element) return E_FAIL;
    // Asked again at each layout, so a changed screen DPI is taken up here: 144 DPI gives a factor
    // of 1.5.
    dpiX_ = dpiY_ = GetScreenDpi();
    factor_ = static_cast<float>(dpiX_) / 96.0f;
    WidgetLayoutServices services;
    // The pass reaches fonts and events only through these two callbacks, which lead back into
    // MeasureWithFont and FireOnSize of this renderer.
    services.measureText = [this](const std::u16string& fontId, const std::u16string& text, bool prefix,
                                  SIZE& size) { return MeasureWithFont(fontId, text, prefix, size); };
    services.fireOnSize = [this](const std::u16string& binding, const std::u16string& id, int width, int height) {
      FireOnSize(binding, id, width, height);
    };
    WidgetLayoutPass(services, static_cast<UINT>(dpiX_))
        .Run(*element, ClampedDifference(rect_.right, rect_.left), ClampedDifference(rect_.bottom, rect_.top));
    return S_OK;
  });
}

// Starts over with an empty document whose root is a "layout" element with the id "root". The old
// fonts and document go first, so if no new document can be made the renderer has none: the call
// still returns S_OK, and later Add calls give E_FAIL.
STDMETHODIMP DrawCommandRenderer::Reset() {
  fonts_.clear();
  document_.Reset();
  return GuardHResult([&] {
    ComPtr<YzIXmlService> xml = ServiceByName<YzIXmlService>("XmlService");
    if (!xml) return S_OK;
    ComPtr<YzIXmlDocument> document;
    if (FAILED(xml->CreateDocument(u"", document.Put())) || !document) return S_OK;
    document_ = document;
    if (ComPtr<YzIXmlElement> root = RootOf(document_.Get())) {
      root->SetText(attr::kId, u"root");
      root->SetText(attr::kTagName, u"layout");
    }
    return S_OK;
  });
}

// Paints the given element, or the whole document for null. The result of the guarded body is
// dropped, so the caller gets S_OK also when there was nothing to paint or the painting broke off.
STDMETHODIMP DrawCommandRenderer::Render(YzIXmlElement* element) {
  GuardHResult([&] {
    ComPtr<YzIXmlElement> target = element ? ComPtr<YzIXmlElement>(element) : RootOf(document_.Get());
    if (!target) return S_OK;
    const RECT R = OwnRect(target.Get(), attr::kRect);
    const DWORD fill = TargetFillColor(background_);
    BeginDraw();
    // Without blending, so what the last painting left in this rectangle is replaced and doesn't
    // show through.
    Dispatch([&](RenderTarget& t) { return t.FillRect(fill, R, false); });
    if (themeState_ != 0 && !IsWindows10OrLater()) {
      // Older systems show the window theme's own background behind the widgets; without visual
      // styles (as here) there is no theme data to draw it from.
      HDC dc = gdiTarget_ ? gdiTarget_->GetDC() : nullptr;
      if (HTHEME theme = dc ? OpenThemeData(nullptr, u"Window") : nullptr) CloseThemeData(theme);
      if (dc) gdiTarget_->ReleaseDC(dc);
      BeginDraw();
    }
    DrawElement(*this, target.Get(), nullptr);
    EndDraw();
    // FindImage put a reference here for each image it handed out. They may go only after EndDraw,
    // because the canvas images carry plain pointers.
    paintImages_.clear();
    return S_OK;
  });
  return S_OK;
}

STDMETHODIMP DrawCommandRenderer::SetBackgroundColor(DWORD color) {
  // Moves the high byte to the front and keeps the other three from low to high: 0xFF332211 is
  // stored as FF 11 22 33. TargetFillColor and BackgroundColor both rely on this order.
  background_[0] = BYTE(color >> 24);
  background_[1] = BYTE(color);
  background_[2] = BYTE(color >> 8);
  background_[3] = BYTE(color >> 16);
  return S_OK;
}

STDMETHODIMP DrawCommandRenderer::SetTextColor(DWORD color) {
  // The same byte order as for the background. DefaultTextColor joins the bytes from first to
  // last, so 0xFF332211 comes back as 0xFF112233.
  textColor_[0] = BYTE(color >> 24);
  textColor_[1] = BYTE(color);
  textColor_[2] = BYTE(color >> 8);
  textColor_[3] = BYTE(color >> 16);
  return S_OK;
}

STDMETHODIMP DrawCommandRenderer::SetThemeBackground(INT state, const RECT* part, const RECT* second) {
  if (!part || !second) return E_INVALIDARG;
  // Any state but 0 makes Render take its theme step, and only on systems before Windows 10.
  themeState_ = state;
  themePart_ = *part;
  return S_OK;
}

// The leading :: selects the global function; without it the method would call itself.
int DrawCommandRenderer::ScaleByDpi(int length) const { return ::ScaleByDpi(length); }

uint32_t DrawCommandRenderer::DefaultTextColor() const {
  return (uint32_t(textColor_[0]) << 24) | (uint32_t(textColor_[1]) << 16) | (uint32_t(textColor_[2]) << 8) |
         textColor_[3];
}

COLORREF DrawCommandRenderer::BackgroundColor() const {
  return (COLORREF(background_[1]) << 16) | (COLORREF(background_[2]) << 8) | background_[3];
}

// Turns an image address into a cached image. The resource service may first translate the address
// into a path, otherwise the address itself serves as the path. An existing file is taken from the
// cache or loaded into it; if that gives nothing, the bytes come from the resource service. Both
// loads are followed by a new cache lookup under the same path, and only what the cache returns is
// used.
std::optional<CanvasImage> DrawCommandRenderer::FindImage(const std::u16string& address) {
  if (!graphics_ || !imageCache_) return std::nullopt;
  ComPtr<YzIGraphicResourceService> resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  std::u16string path = address;
  if (resources) {
    ComPtr<YzIString> resolved;
    if (SUCCEEDED(resources->GetResourcePath(address.c_str(), resolved.Put(), 0)) && resolved)
      path = Utf16OfStringObject(resolved.Get());
  }
  CachedImage* image = nullptr;
  std::error_code error;
  // The form with an error code makes an unreadable or malformed path count as "no file" where the
  // other form would throw.
  if (!path.empty() && std::filesystem::is_regular_file(tw::Utf16ToUtf8(path), error)) {
    image = imageCache_->FindCachedImage(path);
    if (!image) {
      ComPtr<YzIImageObject> loaded;
      graphics_->LoadImage(path.c_str(), kImageFileLifetime, loaded.Put());
      image = imageCache_->FindCachedImage(path);
    }
  }
  // Reached for a path that is no file and also for a file that could not be loaded.
  if (!image && resources) {
    UnknownPtr bytes;
    if (SUCCEEDED(resources->GetImage(path.c_str(), bytes.Put())) && bytes) {
      if (ComPtr<YzIMemory> memory = bytes.As<YzIMemory>()) {
        ComPtr<YzIImageObject> loaded;
        graphics_->LoadImageFromMemory(path.c_str(), memory.Get(), kResourceImageLifetime, loaded.Put());
        image = imageCache_->FindCachedImage(path);
      }
    }
  }
  if (!image || !image->Image().bitmap) return std::nullopt;
  // This reference keeps the image alive until Render has finished, since the CanvasImage returned
  // below holds only a plain pointer as its token.
  paintImages_.emplace_back(image);
  return CanvasImage{image->Image().width, image->Image().height, image};
}

void DrawCommandRenderer::DrawImage(const CanvasImage& image, const RECT& destination, const RECT& source) {
  // The token is the CachedImage pointer that FindImage put there, so only canvas images from
  // FindImage may be passed, and only while `paintImages_` still holds them.
  auto* cached = static_cast<CachedImage*>(const_cast<void*>(image.token));
  Dispatch([&](RenderTarget& t) { return t.DrawImage(cached->Image(), destination, source); });
}

void DrawCommandRenderer::DrawIcon(const CanvasImage& image, const RECT& destination, const RECT& source) {
  auto* cached = static_cast<CachedImage*>(const_cast<void*>(image.token));
  Dispatch([&](RenderTarget& t) { return t.DrawIcon(cached->Image(), destination, source); });
}

void DrawCommandRenderer::FillSolid(const RECT& area, COLORREF color) {
  if (!gdiTarget_) return;
  HDC dc = gdiTarget_->GetDC();
  const COLORREF previous = SetBkColor(dc, color);
  // An empty string with ETO_OPAQUE paints just the rectangle in the background colour, so no
  // brush has to be made and freed.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, u"", 0, nullptr);
  SetBkColor(dc, previous);
  gdiTarget_->ReleaseDC(dc);
}

std::optional<RECT> DrawCommandRenderer::SurfaceBounds() const {
  // Without a target nothing can be drawn at all.
  return gdiTarget_ ? gdiTarget_->Bounds() : std::optional<RECT>(RECT{});
}

bool DrawCommandRenderer::HasFont(const std::u16string& fontText) { return fonts_.count(fontText) != 0; }

// Creates a font from its description and keeps it under its text, replacing an earlier one. A
// failure enters nothing, so HasFont goes on answering no for a new text.
bool DrawCommandRenderer::CreateFont(const std::u16string& fontText, const FontSpec& font) {
  if (!graphics_) return false;
  ComPtr<YzIFontObject> made;
  if (FAILED(graphics_->CreateFont(font.face.c_str(), font.size, font.color, font.style, made.Put())) || !made)
    return false;
  fonts_[fontText] = made;
  return true;
}

// Draws text with a font that must already be in `fonts_`; an unknown font or a missing GDI target
// draws nothing and reports nothing. With desktop composition on, the themed way is tried first,
// and plain DrawTextW follows only if that answers false.
void DrawCommandRenderer::DrawString(const std::u16string& fontText, const std::u16string& text, const RECT& area,
                                     UINT format, const GlowRequest& glow) {
  auto found = fonts_.find(fontText);
  IRenderFont* font = found == fonts_.end() ? nullptr : AsRenderFont(found->second.Get());
  if (!font || !gdiTarget_) return;
  HDC dc = gdiTarget_->GetDC();
  HGDIOBJ previousFont = SelectObject(dc, font->GetHFONT());
  // A COLORREF uses the low 24 bits, so the font colour's high byte is cut off: 0xFF332211 becomes
  // 0x332211.
  const COLORREF color = font->GetColor() & 0xFFFFFF;
  BOOL composition = FALSE;
  bool drawn = false;
  if (SUCCEEDED(DwmIsCompositionEnabledDynamic(&composition)) && composition)
    drawn = DrawComposedString(dc, text, area, format, color, glow);
  if (!drawn) {
    // The leading :: picks the Windows function over the renderer's own SetTextColor. The old
    // colour and mode are put back below, because the device context belongs to the target.
    const COLORREF previousColor = ::SetTextColor(dc, color);
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    RECT r = area;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SetBkMode(dc, previousMode);
    ::SetTextColor(dc, previousColor);
  }
  // Runs for both ways of drawing, so the font is no longer selected when the context goes back.
  SelectObject(dc, previousFont);
  gdiTarget_->ReleaseDC(dc);
}

// Draws text through the theme functions, with a plain, a default or a coloured glow. False means
// that nothing was drawn and asks DrawString for the plain way. The theme handle may be null; it
// is passed on as it is and closed only if it was opened.
bool DrawCommandRenderer::DrawComposedString(HDC dc, const std::u16string& text, const RECT& area, UINT format,
                                             COLORREF color, const GlowRequest& glow) {
  HTHEME theme = OpenThemeData(nullptr, u"Window");
  DTTOPTS options{};
  options.dwSize = sizeof options;
  options.dwFlags = DTT_COMPOSITED | DTT_TEXTCOLOR | (glow.glow ? DTT_GLOWSIZE : 0);
  options.crText = color;
  options.iGlowSize = glow.size;
  bool drawn = false;
  if (glow.glow && !glow.color.empty()) {
    // A coloured glow: the themed glow is drawn white into a bitmap of its own, tinted, and the
    // text drawn over it before the bitmap is blended onto the surface. No fallback.
    drawn = true;
    // The colour text is read as hexadecimal. The default 0xFFFFFF scales each channel by 255/255
    // and so leaves the glow white.
    const ULONG tint = ParseULongOrFromCString(CStringW(glow.color.c_str()), 0xFFFFFF, 16);
    const int width = area.right - area.left, height = area.bottom - area.top;
    RECT measured{0, 0, width, height};
    DrawTextW(dc, text.c_str(), -1, &measured, format | DT_CALCRECT);
    // The measured text can be larger than the area, so both sides are cut to the area before the
    // bitmap's size is derived from them.
    measured.right = std::min<LONG>(measured.right, width);
    measured.bottom = std::min<LONG>(measured.bottom, height);
    // "glow-size" comes from the definition: a bitmap whose sides leave the int range is not made.
    const int64_t glowWidth = int64_t{measured.right} + 2 * int64_t{glow.size};
    const int64_t glowHeight = int64_t{measured.bottom} + 2 * int64_t{glow.size};
    // Twice the glow size is added to each side: text of 100 x 20 with a glow of 8 needs a bitmap
    // of 116 x 36.
    DibImage glowImage;
    if (glowWidth > 0 && glowHeight > 0 && glowWidth <= INT32_MAX && glowHeight <= INT32_MAX)
      glowImage.Create(static_cast<int>(glowWidth), static_cast<int>(glowHeight));
    if (glowImage.dc && glowImage.bits) {
      // A new device context starts with a default font, so the font chosen for the target is
      // selected here as well.
      HGDIOBJ previous = SelectObject(glowImage.dc, GetCurrentObject(dc, OBJ_FONT));
      options.crText = 0xFFFFFF;
      RECT r = measured;
      DrawThemeTextExCompat(theme, glowImage.dc, 0, 0, text.c_str(), -1, format, &r, &options);
      // In memory a pixel is blue, green, red, alpha, so the tint's low byte scales p[0]: "ff8000"
      // leaves red as it is, halves green and removes blue.
      const double channels[3] = {double(tint & 0xFF), double((tint >> 8) & 0xFF), double((tint >> 16) & 0xFF)};
      for (int y = 0; y < glowImage.height; ++y) {
        BYTE* p = glowImage.bits + static_cast<size_t>(y) * glowImage.stride;
        for (int x = 0; x < glowImage.width; ++x, p += 4) {
          // Alpha 0 marks pixels that the glow didn't reach; they have no colour to tint.
          if (!p[3]) continue;
          // Scaling the colour and leaving alpha alone keeps the pixel premultiplied, because no
          // channel can grow: 128 with a tint channel of 128 gives 64.
          for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>(p[c] * channels[c] / 255.0);
        }
      }
      // The second pass draws the text alone in its real colour. It has to follow the tinting,
      // which would otherwise colour the letters too.
      options.dwFlags &= ~DTT_GLOWSIZE;
      options.crText = color;
      r = measured;
      DrawThemeTextExCompat(theme, glowImage.dc, 0, 0, text.c_str(), -1, format, &r, &options);
      // The constant alpha of 255 leaves the blending to each pixel's own alpha, which AlphaBlend
      // expects to be premultiplied.
      const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      AlphaBlend(dc, area.left, Clamped32(int64_t{area.top} + glow.size / 2), glowImage.width, glowImage.height, glowImage.dc, 0, 0,
                 glowImage.width, glowImage.height, blend);
      // The font belongs to the renderer's font object, so it is taken out of the bitmap's context
      // before the bitmap goes away.
      SelectObject(glowImage.dc, previous);
    }
  } else {
    RECT r = area;
    // This way can fail, and then DrawString draws the text itself. `r` is a copy, since the
    // function takes a pointer to a rectangle it may change.
    drawn = SUCCEEDED(DrawThemeTextExCompat(theme, dc, 0, 0, text.c_str(), -1, format, &r, &options));
  }
  if (theme) CloseThemeData(theme);
  return drawn;
}
