/*
 * Supplies renderers, fonts and decoded images on the UI thread. Renderers come from the factory
 * that GetRendererFactory returns. Images pass through a cache: images_ maps a key to an image and
 * holds one reference, recency_ lists the same keys with the latest used first, and each slot
 * remembers its place in that list. Callers get wrappers backed by a reference of their own, so
 * dropping an entry does not take the image from them. System fonts are derived from two base
 * fonts, read when first needed, and kept by style.
 */
#include "GraphicsService.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "FontObject.h"
#include "SystemFonts.h"
#include "core_library/CachedImageExpiry.h"
#include "core_library/HResultGuard.h"
#include "core_library/ScreenDpi.h"
#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

// Local time `seconds` from now, on the scale of IsCachedImageExpired.
boost::posix_time::ptime LocalTimeAfter(UINT seconds) {
  // The lifetime is in seconds and counted in local time: 60 at 12:00:00.250 gives 12:01:00.250.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const boost::posix_time::ptime current(
      boost::gregorian::date(now.wYear, now.wMonth, now.wDay),
      boost::posix_time::hours(now.wHour) + boost::posix_time::minutes(now.wMinute) +
          boost::posix_time::seconds(now.wSecond) + boost::posix_time::milliseconds(now.wMilliseconds));
  return current + boost::posix_time::seconds(long(seconds));
}

// a * b / c rounded half away from zero, -1 for a zero divisor.
int MultiplyDivide(int a, int b, int c) {
  if (c == 0) return -1;
  // 64 bits hold the product of two ints. Half the divisor is added to the magnitude before
  // dividing: -11 * 144 / 96 is -16.5, worked out as (1584 + 48) / 96 = 17 and answered as -17.
  const long long product = static_cast<long long>(a) * b;
  const long long half = (c < 0 ? -c : c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const long long magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
  return int(negative ? -magnitude : magnitude);
}

void CopyFace(LOGFONTW* font, const char16_t* face) {
  // The face is cut at LF_FACESIZE - 1 characters; with the array zeroed first, the name stays
  // terminated.
  std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
  std::size_t length = std::min<std::size_t>(std::char_traits<char16_t>::length(face), LF_FACESIZE - 1);
  std::memcpy(font->lfFaceName, face, length * sizeof(char16_t));
}

LONG StockFontHeight() {
  // The first stock font that reports a complete LOGFONTW wins, and -12 serves when neither does.
  // A negative height asks GDI for a character height, a positive one for a cell height.
  for (int index : {DEFAULT_GUI_FONT, SYSTEM_FONT}) {
    HGDIOBJ stock = GetStockObject(index);
    LOGFONTW font{};
    if (stock && GetObjectW(stock, sizeof font, &font) == int(sizeof font)) return font.lfHeight;
  }
  return -12;
}

// The letters keep one fixed order, so a style has a single spelling, such as "BU" for bold and
// underlined, and can be part of a cache key.
std::u16string StyleLetters(bool bold, bool italic, bool underline, bool strikeout) {
  std::u16string letters;
  if (bold) letters += u'B';
  if (italic) letters += u'I';
  if (underline) letters += u'U';
  if (strikeout) letters += u'S';
  return letters;
}

}  // namespace

// --- FontObject ---

ComPtr<FontObject> FontObject::Create() { return Make(); }

FontObject::~FontObject() {
  if (font_) DeleteObject(font_);
}

STDMETHODIMP FontObject::GetFontHandle(YzIHandle** handle) {
  if (!handle) return E_POINTER;
  // The HFONT stays this object's own: the destructor deletes it, and so does a later successful
  // Init, so a handle given out here must not be used beyond either.
  YziHandle* wrapper = YziHandle::CreateFont(font_, false);
  if (!wrapper) return E_OUTOFMEMORY;
  *handle = wrapper;
  return S_OK;
}

namespace {

// Sizes come from font texts of skins and settings, where any number is well formed; a float
// outside LONG's range has no LONG value, and a size that is not a number asks for the default.
LONG FontHeightOf(float size) {
  constexpr float kLargest = 2147483520.0f;  // the largest float below 2^31
  // NaN would slip through the clamp, so Init replaces it beforehand. Sizes too large are cut: 3e9
  // becomes 2147483520.
  return LONG(std::clamp(size, -kLargest, kLargest));
}

}  // namespace

HRESULT FontObject::Init(LPCWSTR face, float size, DWORD color, bool bold, bool italic, bool underline,
                         bool strikeout) {
  if (!face) return E_INVALIDARG;
  if (std::isnan(size)) size = 0;
  LOGFONTW font{};
  // A named face needs only a height here, with size 0 meaning 14 scaled by DPI. An empty face
  // starts from the system's icon-title font, whose weight, italic, underline and strikeout are
  // overwritten by the arguments below.
  if (face[0]) {
    CopyFace(&font, face);
    font.lfHeight = size != 0 ? FontHeightOf(size) : LONG(ScaleByDpi(14));
  } else {
    GetSystemFontSource().readIconTitleFont(&font);
    // A DPI fixed before the screen was ever read leaves the raw DPI unknown (0): the
    // icon-title height is then kept rather than divided by zero into a one-pixel font.
    if (size != 0) {
      font.lfHeight = FontHeightOf(size);
    } else if (GetRawScreenDpi() != 0) {
      // The system font's height belongs to the raw DPI: -12 at raw 96 on a screen of 144 gives
      // (1728 + 48) / 96 = 18, so -18.
      font.lfHeight = LONG(MultiplyDivide(font.lfHeight, GetScreenDpi(), GetRawScreenDpi()));
    }
  }
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = italic ? 1 : 0;
  font.lfUnderline = underline ? 1 : 0;
  font.lfStrikeOut = strikeout ? 1 : 0;
  // The new font is made before the old one is deleted, so when GDI cannot make it the object
  // keeps its previous font, colour and key.
  HFONT created = CreateFontIndirectW(&font);
  if (!created) return E_FAIL;
  if (font_) DeleteObject(font_);
  font_ = created;
  color_ = color;
  // Bold italic Arial of size 12 gives "Arial,12.00,0xFF808080,BI" with that colour. The size is
  // the requested one, 0 for the default, not the height it led to.
  key_ = tw::WideFormat(u"%s,%.2f,0x%X,%s", face, double(size), unsigned(color),
                        StyleLetters(bold, italic, underline, strikeout).c_str());
  return S_OK;
}

// --- GraphicsService ---

ComPtr<GraphicsService> GraphicsService::Create() { return Make(); }

GraphicsService::GraphicsService() {
  uiThread_.Detach();
  // S_FALSE, for a thread that is already initialised, counts as success and must also be balanced
  // by CoUninitialize; a failure must not be, hence the flag.
  comInitialized_ = SUCCEEDED(CoInitialize(nullptr));
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr);
}

GraphicsService::~GraphicsService() {
  // The cache gives up its images first, because GDI+ objects have to be gone before
  // GdiplusShutdown. The rest undoes the constructor in reverse order.
  DropAllImages();
  fonts_.clear();
  if (gdiplusToken_) Gdiplus::GdiplusShutdown(gdiplusToken_);
  if (comInitialized_) CoUninitialize();
}

STDMETHODIMP GraphicsService::GetVersion(YzIString** version) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!version) return E_POINTER;
  YziString* text = YziString::FromChars(u"3.0.1");
  if (!text) return E_OUTOFMEMORY;
  *version = text;
  return S_OK;
}

HRESULT GraphicsService::MakeRenderer(const RendererSurface& surface, const RECT& rect, YzIDrawCommandRenderer** out) {
  RendererFactory factory = GetRendererFactory();
  if (!factory) return E_FAIL;
  return factory(this, surface, rect, out);
}

STDMETHODIMP GraphicsService::CreateRenderer(YzIHandle* target, const RECT* rect, YzIDrawCommandRenderer** renderer) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!target || !rect) return E_INVALIDARG;
  if (!renderer) return E_POINTER;
  *renderer = nullptr;
  return GuardHResult([&] {
    DWORD type = 0;
    HANDLE value = nullptr;
    if (FAILED(target->GetType(&type)) || FAILED(target->GetValue(&value))) return E_FAIL;
    RendererSurface surface;
    // The type tag alone tells what the untyped value is, so each cast must match its tag. A type
    // without a branch here fails.
    if (type == kYzHandleDc) {
      surface.kind = RendererSurface::Kind::Dc;
      surface.dc = static_cast<HDC>(value);
    } else if (type == kYzHandleWindow) {
      surface.kind = RendererSurface::Kind::Window;
      surface.window = static_cast<HWND>(value);
    } else if (type == kYzHandleGdiplusImage) {
      surface.kind = RendererSurface::Kind::GdiplusBitmap;
      surface.bitmap = static_cast<Gdiplus::Bitmap*>(value);
    } else {
      return E_FAIL;
    }
    return FAILED(MakeRenderer(surface, *rect, renderer)) ? E_FAIL : S_OK;
  });
}

STDMETHODIMP GraphicsService::CreateImageRenderer(IUnknown* image, YzIDrawCommandRenderer** renderer) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!image) return E_INVALIDARG;
  if (!renderer) return E_POINTER;
  *renderer = nullptr;
  return GuardHResult([&] {
    // The image's own DIB is drawn into, so GDI text lands in the very pixels of the bitmap.
    CachedImage* inner = GetImagePrivateData(image);
    // An object without cached image data, or one whose bitmap is missing, offers nothing to draw
    // into.
    if (!inner || !GetImageBitmap(image)) return E_FAIL;
    RendererSurface surface;
    surface.kind = RendererSurface::Kind::CachedImage;
    surface.image = inner;
    return FAILED(MakeRenderer(surface, GetImageBounds(image), renderer)) ? E_FAIL : S_OK;
  });
}

HRESULT GraphicsService::WrapImage(CachedImage* image, YzIImageObject** out) {
  ComPtr<ImageRef> wrapper = ImageRef::Create();
  if (!wrapper) return E_OUTOFMEMORY;
  // This reference is meant for the holder. When no holder can be made, nobody else would give it
  // back, so it is released by hand.
  image->AddRef();
  RefHolder* holder = RefHolder::Create(image);
  if (!holder) {
    image->Release();
    return E_OUTOFMEMORY;
  }
  wrapper->Set(holder, RECT{0, 0, image->Image().width, image->Image().height});
  *out = wrapper.Detach();
  return S_OK;
}

STDMETHODIMP GraphicsService::LoadImage(LPCWSTR path, UINT lifetime, YzIImageObject** out) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!path) return E_INVALIDARG;
  if (!out) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    // A plain lookup: a file decodes once while its entry lives, stale or not.
    auto it = images_.find(path);
    // A hit ignores `lifetime`: the entry keeps the expiry it was loaded with, and its place in
    // recency_ does not change.
    if (it != images_.end()) return WrapImage(it->second.image, out);
    ComPtr<CachedImage> image = CachedImage::Create(path, LocalTimeAfter(lifetime));
    if (!image) return E_OUTOFMEMORY;
    // Only a decoded image reaches the cache, so a file that fails now is tried again on the next
    // call.
    if (FAILED(image->Image().LoadFileDirect(path))) return E_FAIL;
    PutCachedImage(path, image.Get());
    return WrapImage(image.Get(), out);
  });
}

// Unlike LoadImage, this decodes on every call that gets valid arguments and replaces the entry of
// the same key; wrappers made earlier go on showing the old image.
STDMETHODIMP GraphicsService::LoadImageFromMemory(LPCWSTR key, YzIMemory* bytes, UINT lifetime, YzIImageObject** out) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!key || !bytes) return E_INVALIDARG;
  if (!out) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    ULONG size = 0;
    LPVOID data = nullptr;
    if (FAILED(bytes->GetSize(&size)) || FAILED(bytes->GetData(&data)) || (size && !data)) return E_FAIL;
    IStream* rawStream = nullptr;
    // TRUE makes the stream own its memory block, which is freed with the stream's last release.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &rawStream)) || !rawStream) return E_FAIL;
    ComPtr<IStream> stream = ComPtr<IStream>::Adopt(rawStream);
    ULONG written = 0;
    if (size && (FAILED(stream->Write(data, size, &written)) || written != size)) return E_FAIL;
    // Writing left the position at the end, and decoding has to begin at the first byte.
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);

    ComPtr<CachedImage> image = CachedImage::Create(key, LocalTimeAfter(lifetime));
    if (!image) return E_OUTOFMEMORY;
    if (FAILED(image->Image().LoadStreamDirect(stream.Get()))) return E_FAIL;
    PutCachedImage(key, image.Get());
    return WrapImage(image.Get(), out);
  });
}

STDMETHODIMP GraphicsService::CreateFont(LPCWSTR face, float size, DWORD color, DWORD flags, YzIFontObject** out) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!face) return E_INVALIDARG;
  if (!out) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    ComPtr<FontObject> font = FontObject::Create();
    if (!font) return E_OUTOFMEMORY;
    // The grey flag wins over the colour that was passed.
    if (flags & kYzFontGrey) color = 0xFF808080u;
    if (FAILED(font->Init(face, size, color, flags & kYzFontBold, flags & kYzFontItalic, flags & kYzFontUnderline,
                          flags & kYzFontStrikeout)))
      return E_FAIL;
    *out = font.Detach();
    return S_OK;
  });
}

STDMETHODIMP GraphicsService::GetUIFont(YzIHandle** font) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!font) return E_POINTER;
  return GetUIFontEx(0, 0, 0, 0, font);
}

STDMETHODIMP GraphicsService::GetUIFontEx(BYTE bold, BYTE italic, BYTE underline, BYTE strikeout, YzIHandle** font) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  return GetFontEx(false, bold, italic, underline, strikeout, font);
}

STDMETHODIMP GraphicsService::GetMessageFont(YzIHandle** font) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!font) return E_POINTER;
  return GetMessageFontEx(0, 0, 0, 0, font);
}

STDMETHODIMP GraphicsService::GetMessageFontEx(BYTE bold, BYTE italic, BYTE underline, BYTE strikeout,
                                               YzIHandle** font) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  return GetFontEx(true, bold, italic, underline, strikeout, font);
}

void GraphicsService::ReadBaseFont(bool message) {
  LOGFONTW& base = message ? messageFont_ : uiFont_;
  LOGFONTW menuFont{}, messageFont{};
  // On failure the base font keeps its empty face name, by which GetFontEx knows to read it again
  // for the next style that is not cached.
  if (!GetSystemFontSource().readNonClientFonts(&menuFont, &messageFont)) return;
  const LOGFONTW& source = message ? messageFont : menuFont;
  // Only height, weight, italic and face are taken over. Other fields, such as width and
  // underline, start at zero, and the charset is the screen's.
  base = LOGFONTW{};
  base.lfHeight = source.lfHeight;
  base.lfWeight = source.lfWeight;
  base.lfItalic = source.lfItalic;
  std::memcpy(base.lfFaceName, source.lfFaceName, sizeof base.lfFaceName);
  base.lfFaceName[LF_FACESIZE - 1] = 0;
  base.lfCharSet = GetSystemFontSource().screenCharset();
  if (!message) {
    // Menus drawn larger than the dialog font would not fit the bars sized for it.
    const LONG stock = StockFontHeight();
    // Among negative heights the smaller number is the larger font: with a stock height of -12,
    // -15 becomes -12 and -11 stays.
    if (base.lfHeight < 0 && base.lfHeight < stock) base.lfHeight = stock;
  }
}

HRESULT GraphicsService::GetFontEx(bool message, BYTE bold, BYTE italic, BYTE underline, BYTE strikeout,
                                   YzIHandle** out) {
  if (!out) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    // The plain UI font has the empty key. "MSG" keeps message fonts apart, since no run of style
    // letters starts with M; the bold message font is "MSGB".
    const std::u16string key = (message ? u"MSG" : u"") + StyleLetters(bold, italic, underline, strikeout);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
      *out = HandlePtr(it->second).Detach();
      // S_FALSE is still a success with a font in `out`: it tells that the handle came from the
      // cache, so callers should test with SUCCEEDED or FAILED.
      return S_FALSE;
    }
    LOGFONTW& base = message ? messageFont_ : uiFont_;
    if (!base.lfFaceName[0]) ReadBaseFont(message);
    LOGFONTW font = base;
    // The flags can only add a style: zero leaves what the system font has, so a bold system font
    // stays bold.
    if (bold) font.lfWeight = FW_BOLD;
    if (italic) font.lfItalic = 1;
    if (underline) font.lfUnderline = 1;
    if (strikeout) font.lfStrikeOut = 1;
    HFONT created = CreateFontIndirectW(&font);
    // Made with true, the wrapper takes charge of the HFONT; without a wrapper the font has to be
    // deleted here.
    HandlePtr handle = HandlePtr::Adopt(YziHandle::CreateFont(created, true));
    if (!handle) {
      if (created) DeleteObject(created);
      return E_FAIL;
    }
    // The cache keeps a reference of its own, and the one in `handle` goes to the caller.
    fonts_[key] = handle;
    *out = handle.Detach();
    return S_OK;
  });
}

STDMETHODIMP GraphicsService::RemoveImage(LPCWSTR key) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!key) return E_INVALIDARG;
  return GuardHResult([&] {
    auto it = images_.find(key);
    if (it == images_.end()) return S_FALSE;
    DropCachedImage(key, it->second.image, false);
    return S_OK;
  });
}

STDMETHODIMP GraphicsService::ClearCaches() {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  DropAllImages();
  fonts_.clear();
  // An emptied face name makes the next GetFontEx read the system fonts anew, so changed settings
  // take effect after this call.
  uiFont_ = LOGFONTW{};
  messageFont_ = LOGFONTW{};
  return S_OK;
}

void GraphicsService::DropAllImages() {
  std::unordered_map<std::u16string, ImageSlot> dropped;
  // Swapped out first, so that code run by a Release finds an empty cache instead of one being
  // walked.
  dropped.swap(images_);
  recency_.clear();
  for (auto& [key, slot] : dropped) slot.image->Release();
}

// The pointer returned carries no reference and holds good only while the entry stays in the
// cache. An expired entry is dropped here and reported as absent.
CachedImage* GraphicsService::FindCachedImage(const std::u16string& key) {
  auto it = images_.find(key);
  if (it == images_.end()) return nullptr;
  if (IsCachedImageExpired(*it->second.image)) {
    DropCachedImage(key, it->second.image, false);
    return nullptr;
  }
  // splice moves the list node without copying it, so the iterator in the slot stays valid.
  recency_.splice(recency_.begin(), recency_, it->second.place);
  return it->second.image;
}

void GraphicsService::PutCachedImage(const std::u16string& key, CachedImage* image) {
  if (!image) return;
  // Taken before the old reference is given up, so that putting the same image again cannot
  // destroy it.
  image->AddRef();
  auto it = images_.find(key);
  if (it != images_.end()) {
    CachedImage* old = std::exchange(it->second.image, image);
    recency_.splice(recency_.begin(), recency_, it->second.place);
    old->Release();
    return;
  }
  // A new key adds just one place, so dropping the single oldest entry is enough to return to the
  // limit.
  recency_.push_front(key);
  images_.emplace(key, ImageSlot{image, recency_.begin()});
  if (recency_.size() > kImageCacheLimit) {
    // A copy, because the drop erases the list node that holds this string while still having it
    // as its key argument.
    const std::u16string oldest = recency_.back();
    auto last = images_.find(oldest);
    DropCachedImage(oldest, last->second.image, false);
  }
}

void GraphicsService::DropCachedImage(const std::u16string& key, CachedImage* image, bool keepReference) {
  auto it = images_.find(key);
  if (it == images_.end()) return;
  // Read before the erase destroys the slot. With keepReference the cache's reference is not
  // released and becomes the caller's to release.
  CachedImage* stored = it->second.image;
  // A dropped entry gives up its place, so that the list stays one place per live key.
  recency_.erase(it->second.place);
  images_.erase(it);
  if (!keepReference) stored->Release();
}
