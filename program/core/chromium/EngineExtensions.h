// The engine's extensions as the core shows them: the extension list, the button images kept in
// GraphicResourceService under "chromium://" plus the extension id (a transparent placeholder
// while the engine is asked again), the delayed relayout of the extension bar, and the core
// events that install an extension or run its action. Thread: the UI thread. Owned by
// ChromiumEngine; owns the extension list the engine last sent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine_protocol/EnginePayloads.h"
#include "platform/base.h"

class ChromiumEngine;
struct YzIEvent;

// An extension's action icon as the engine's pixels, made the bar's square (drawn scaled into
// it, with a margin from the side given, when its size differs) and cached as a PNG under
// "chromium://" and the id. kNoImage when an image could not be made; kRefused, storing
// nothing, for an icon wider or taller than kMaxExtensionIconSide.
inline constexpr int kMaxExtensionIconSide = 256;
enum class ExtensionIconStore { kNoImage, kNotStored, kStored, kRefused };
ExtensionIconStore StoreExtensionIcon(const std::string& extensionId, int width, int height,
                                      const engine_protocol::Bytes& pixels, int marginSide, bool dropCachedGraphic);

class EngineExtensionHost {
 public:
  explicit EngineExtensionHost(ChromiumEngine& engine) : engine_(engine) {}
  EngineExtensionHost(const EngineExtensionHost&) = delete;
  EngineExtensionHost& operator=(const EngineExtensionHost&) = delete;

  void OnGetExtensionsAck(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnExtensionIconUpdated(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnExtensionStateChanged(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void ScheduleExtensionBarLayout(bool now);
  HRESULT OnGetDynamicImage(YzIEvent* event);
  HRESULT OnExtensionAction(YzIEvent* event);
  HRESULT OnInstallUnpackedExtension(YzIEvent* event);
  HRESULT OnInstallPackedExtension(YzIEvent* event);
  // Kept even when no browser has the tab, for the browsers made later.
  const std::vector<engine_protocol::ExtensionInfo>& List() const { return extensions_; }

 private:
  ChromiumEngine& engine_;
  std::vector<engine_protocol::ExtensionInfo> extensions_;
};
