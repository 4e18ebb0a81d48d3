#include "RenderResources.h"

#include <atomic>

namespace {

std::atomic<RendererFactory> rendererFactory{nullptr};

}  // namespace

void SetRendererFactory(RendererFactory factory) { rendererFactory = factory; }

RendererFactory GetRendererFactory() { return rendererFactory; }

IRenderFont* AsRenderFont(YzIFontObject* font) {
  if (!font) return nullptr;
  IRenderFont* found = nullptr;
  if (FAILED(font->QueryInterface(__uuidof(IRenderFont), reinterpret_cast<void**>(&found))) || !found) return nullptr;
  // The caller holds the font object: the interface is borrowed from it.
  found->Release();
  return found;
}
