// ThemeManager: a placeholder plug-in that can be made and identified; skins and styles belong
// to the graphic resource service and the widget system. UI thread.
#include "ServiceParts.h"
#include "core_library/YzIExtensionManager.h"
#include "platform/com/object.h"

namespace {

class ThemeManager final : public tw::ComObject<ThemeManager, YzIThemeManager, CorePluginPart> {
 public:
  STDMETHODIMP GetGUID(YzIString** guid) override {
    return HandOutText(guid, u"{C4699725-AD26-4A45-ABB2-0618032374E6}");
  }

  STDMETHODIMP Unsupported(void* first, void* second, void** out) override {
    if (!out) return E_POINTER;
    return E_NOTIMPL;
  }
};

}  // namespace

IUnknown* CreateThemeManager() { return static_cast<YzIThemeManager*>(ThemeManager::Make().Detach()); }
