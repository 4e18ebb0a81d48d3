// GraphicsService: the process's drawing resources. It keeps GDI+ started for the core,
// decodes image files and bytes into CachedImages shared through a least-recently-used cache
// of at most 3000 entries, makes the font objects of the render layer's text and keeps the
// user-interface and message fonts derived from the system's metrics. It owns one reference of
// each cached image and font handle. UI thread only; no lock.
#pragma once

#include <list>
#include <string>
#include <unordered_map>

#include "RenderResources.h"
#include "ServiceParts.h"
#include "core_library/ImageObject.h"
#include "core_library/YzIGraphicsService.h"
#include "platform/com/object.h"
#include "platform/kernel/thread_checker.h"

class GraphicsService final
    : public tw::ComObject<GraphicsService, tw::AlsoAnswers<YzIGraphicsService, kYzIGraphicsServiceAlternateId>,
                           CoreServicePart, IRenderImageCache> {
 public:
  static constexpr std::size_t kImageCacheLimit = 3000;

  static ComPtr<GraphicsService> Create();

  // The graphics service is the one core service at "3.0.1".
  STDMETHODIMP GetVersion(YzIString** version) override;

  STDMETHODIMP CreateRenderer(YzIHandle* target, const RECT* rect, YzIDrawCommandRenderer** renderer) override;
  STDMETHODIMP CreateImageRenderer(IUnknown* image, YzIDrawCommandRenderer** renderer) override;
  STDMETHODIMP LoadImage(LPCWSTR path, UINT lifetime, YzIImageObject** image) override;
  STDMETHODIMP LoadImageFromMemory(LPCWSTR key, YzIMemory* bytes, UINT lifetime, YzIImageObject** image) override;
  STDMETHODIMP CreateFont(LPCWSTR face, float size, DWORD color, DWORD flags, YzIFontObject** font) override;
  STDMETHODIMP GetUIFont(YzIHandle** font) override;
  STDMETHODIMP GetUIFontEx(BYTE bold, BYTE italic, BYTE underline, BYTE strikeout, YzIHandle** font) override;
  STDMETHODIMP GetMessageFont(YzIHandle** font) override;
  STDMETHODIMP GetMessageFontEx(BYTE bold, BYTE italic, BYTE underline, BYTE strikeout, YzIHandle** font) override;
  STDMETHODIMP RemoveImage(LPCWSTR key) override;
  STDMETHODIMP ClearCaches() override;

  // IRenderImageCache
  CachedImage* FindCachedImage(const std::u16string& key) override;
  void PutCachedImage(const std::u16string& key, CachedImage* image) override;
  void DropCachedImage(const std::u16string& key, CachedImage* image, bool keepReference) override;

  std::size_t CachedImageCount() const { return images_.size(); }

 private:
  friend ComObject;
  struct ImageSlot {
    CachedImage* image;                        // one reference
    std::list<std::u16string>::iterator place;  // the key's one place in the recency list
  };

  GraphicsService();
  ~GraphicsService() override;

  HRESULT GetFontEx(bool message, BYTE bold, BYTE italic, BYTE underline, BYTE strikeout, YzIHandle** font);
  void ReadBaseFont(bool message);
  HRESULT WrapImage(CachedImage* image, YzIImageObject** out);
  HRESULT MakeRenderer(const RendererSurface& surface, const RECT& rect, YzIDrawCommandRenderer** out);
  void DropAllImages();

  ULONG_PTR gdiplusToken_ = 0;
  bool comInitialized_ = false;
  std::unordered_map<std::u16string, ImageSlot> images_;
  std::list<std::u16string> recency_;  // most recently used first
  std::unordered_map<std::u16string, HandlePtr> fonts_;
  LOGFONTW uiFont_{};
  LOGFONTW messageFont_{};
  // Asserted on every call in the debug build. Detached at first: the thread of the first
  // call owns the service, whichever thread the registry made it on.
  tw::ThreadChecker uiThread_;
};
