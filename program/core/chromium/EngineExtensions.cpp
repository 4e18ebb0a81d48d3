#include "EngineExtensions.h"

#include <algorithm>
#include <cstring>

#include "BrowserSupport.h"
#include "ChromiumEngine.h"
#include "core_library/FunctionTask.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIGraphicsService.h"
#include "core_library/YzITaskService.h"

using namespace engine_protocol;
using namespace chromium_browser;

namespace {

constexpr UINT kIconLifetimeMs = 86400000;
constexpr int kPlaceholderSide = 25;
constexpr char16_t kIconScheme[] = u"chromium://";

// False when the PNG could not be made or GraphicResourceService is missing.
bool CachePng(const std::u16string& key, DibImage& image) {
  ComPtr<YzIMemory> png;
  if (FAILED(image.SaveStream(png.Put(), u"image/png", 0, 0, false, 0)) || !png) return false;
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  return resources && SUCCEEDED(resources->CacheImageFor(key.c_str(), png.Get(), kIconLifetimeMs));
}

}  // namespace

void EngineExtensionHost::OnGetExtensionsAck(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* ack = PayloadAs<GetExtensionsAckPayload>(message);
  if (!ack) return;
  extensions_ = ack->extensions;
  if (ComPtr<ChromiumBrowser> browser = engine_.FindBoundBrowser(ack->tab_id)) browser->PageSettings().SetExtensionInfo(extensions_);
}

ExtensionIconStore StoreExtensionIcon(const std::string& extensionId, int width, int height,
                                      const engine_protocol::Bytes& pixels, int marginSide, bool dropCachedGraphic) {
  // An icon is never larger than this: the engine's sizes decide the allocation, and a bigger
  // one is a damaged message.
  if (width > kMaxExtensionIconSide || height > kMaxExtensionIconSide) return ExtensionIconStore::kRefused;
  const int side = ScaleByDpi(25);
  DibImage square;
  square.Create(side, side);
  if (!square.bits) return ExtensionIconStore::kNoImage;
  if (width == side && height == side) {
    std::memcpy(square.bits, pixels.data(), std::min<std::size_t>(pixels.size(), std::size_t(side) * side * 4));
  } else {
    const int sourceWidth = std::max(width, 1), sourceHeight = std::max(height, 1);
    DibImage source;
    source.Create(sourceWidth, sourceHeight);
    if (!source.bits || !source.bitmap || !square.graphics) return ExtensionIconStore::kNoImage;
    std::memcpy(source.bits, pixels.data(),
                std::min<std::size_t>(pixels.size(), std::size_t(source.stride) * std::size_t(sourceHeight)));
    int margin = (marginSide - sourceHeight) / 2;
    if (margin < 1) margin = 0;
    square.graphics->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    square.graphics->DrawImage(source.bitmap.get(), Gdiplus::Rect(margin, margin, side - 2 * margin, side - 2 * margin));
  }
  const std::u16string key = kIconScheme + AnsiToWide(extensionId.c_str());
  if (dropCachedGraphic) {
    if (auto graphics = ServiceByName<YzIGraphicsService>("GraphicsService")) graphics->RemoveImage(key.c_str());
  }
  return CachePng(key, square) ? ExtensionIconStore::kStored : ExtensionIconStore::kNotStored;
}

void EngineExtensionHost::OnExtensionIconUpdated(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* icon = PayloadAs<ExtensionIconUpdatedPayload>(message);
  if (!icon || icon->pixels.empty()) return;
  const int side = ScaleByDpi(25);
  if (StoreExtensionIcon(icon->extension_id, icon->width, icon->height, icon->pixels, side, false) ==
      ExtensionIconStore::kStored) {
    ScheduleExtensionBarLayout(true);
  }
}

void EngineExtensionHost::ScheduleExtensionBarLayout(bool now) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([now] {
    auto events = ServiceByName<YzIEventService>("EventService");
    auto parameters = YziStringDictionary::Create();
    if (!events || !parameters) return;
    parameters->SetValue(u"window-id", u"MainWindow");
    parameters->SetValue(u"target-id", u"ChromiumExtensionBarWidget");
    events->FireEvent(now ? u"XmlWidget.UpdateNow" : u"XmlWidget.Update", u"", parameters.Get(), false, false, nullptr);
  }));
  if (task) tasks->PostDelayedTask(task.Get(), u"YzChromiumEngine.UpdateLayout", 1000, false);
}

void EngineExtensionHost::OnExtensionStateChanged(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* changed = PayloadAs<TabIdPayload>(message);
  if (!changed) return;
  if (ComPtr<ChromiumBrowser> browser = engine_.FindBoundBrowser(changed->tab_id)) browser->PageSettings().RequestExtensionInfoGuarded();
}

HRESULT EngineExtensionHost::OnGetDynamicImage(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  const std::u16string id = DictText(parameters.Get(), u"id");
  if (DictText(parameters.Get(), u"event") != u"GraphicResourceService.GetDynamicImage" ||
      DictText(parameters.Get(), u"timing") != u"before" || id.rfind(kIconScheme, 0) != 0) {
    return S_OK;
  }
  engine_.Commands().ClearExtensionIconCache(id.substr(std::size(kIconScheme) - 1));
  DibImage placeholder;
  placeholder.Create(kPlaceholderSide, kPlaceholderSide);
  if (placeholder.bits) CachePng(id, placeholder);
  return S_OK;
}

HRESULT EngineExtensionHost::OnExtensionAction(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  engine_.Commands().ExecuteExtensionAction(engine_.Browsers().ShownOf(1),
                                            WideToUtf8(DictText(parameters.Get(), u"extension-id").c_str()),
                                            WideToUtf8(DictText(parameters.Get(), u"action").c_str()),
                                            ParseDecimal(DictText(parameters.Get(), u"context-command-id")));
  return S_OK;
}

HRESULT EngineExtensionHost::OnInstallUnpackedExtension(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  engine_.Commands().InstallUnpackedExtension(DictText(parameters.Get(), u"path"));
  return S_OK;
}

HRESULT EngineExtensionHost::OnInstallPackedExtension(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  engine_.Commands().InstallPackedExtension(DictText(parameters.Get(), u"path"));
  return S_OK;
}
