// FontObject: one font of the render layer's text (face, size, colour and styles), with the
// HFONT it creates and deletes and the key "%s,%.2f,0x%X,%s" under which the render layer
// shares it. Made by GraphicsService on the UI thread; the count is atomic.
#pragma once

#include <string>

#include "RenderResources.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIGraphicsService.h"
#include "platform/com/object.h"
#include "platform/gdi.h"

class FontObject final
    : public tw::ComObject<FontObject, tw::AlsoAnswers<YzIFontObject, kYzIFontObjectAlternateId>, IRenderFont> {
 public:
  // Null when memory runs out.
  static ComPtr<FontObject> Create();

  STDMETHODIMP GetFontHandle(YzIHandle** handle) override;

  // An empty face starts from the icon-title font; a size of 0 takes the screen's default.
  HRESULT Init(LPCWSTR face, float size, DWORD color, bool bold, bool italic, bool underline, bool strikeout);

  HFONT GetHFONT() const override { return font_; }
  DWORD GetColor() const override { return color_; }
  const std::u16string& GetKey() const override { return key_; }

 private:
  friend ComObject;
  FontObject() = default;
  ~FontObject() override;

  std::u16string key_;
  HFONT font_ = nullptr;
  DWORD color_ = 0;
};
