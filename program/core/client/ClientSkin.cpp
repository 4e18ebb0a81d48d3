// The style sheets of the skin: loaded while the widget tree is built, and again when the
// system's colours or visual style change, when the change is announced, the cached pictures
// and drawing resources are dropped, and the main window's frame is redrawn two seconds later.
#include <string>

#include "ClientSettings.h"
#include "ClientWidgetFactory.h"
#include "core_library/TextFiles.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIGraphicsService.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "platform/gdi/absent.h"
#include "platform/kernel/path.h"
#include "platform/root.h"
#include "platform/user.h"
#include "platform/user/window_extras.h"

namespace client {

namespace {

// The frame is redrawn once the system has settled into the new style.
constexpr UINT kFrameRefreshDelayMs = 2000;
constexpr UINT_PTR kFrameRefreshTimerId = 1234;

// The parameters of the last skin change, kept for the delayed "done" announcement; a later
// change replaces them. UI thread only.
ComPtr<YziStringDictionary>& PendingSkinChange() {
  static ComPtr<YziStringDictionary>* pending = [] {
    auto* slot = new ComPtr<YziStringDictionary>;
    tw::RegisterPlatformResetHandler([] { PendingSkinChange() = nullptr; });
    return slot;
  }();
  return *pending;
}

void FinishSkinChange(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  ComPtr<YziStringDictionary> parameters = std::move(PendingSkinChange());
  auto events = ServiceByName<YzIEventService>("EventService");
  if (events && parameters) {
    parameters->SetValue(u"timing", u"done");
    events->FireEvent(u"Client.SkinChanged", nullptr, parameters.Get(), false, false, nullptr);
  }
}

// The directory's path with the relative path appended, as a canonical path; empty when
// DirectoryService knows no such key.
std::u16string ResolveProfilePath(const char16_t* key, const std::u16string& relative) {
  const std::u16string folder = DirectoryPath(key);
  if (folder.empty()) return {};
  // The relative paths are written with the platform's own separator.
  const std::u16string path = folder + relative;
  WCHAR canonical[MAX_PATH] = {};
  return PathCanonicalizeW(canonical, path.c_str()) ? std::u16string(canonical) : path;
}

void LoadStyleFile(YzIXmlWidgetManager* manager, const char16_t* key, const std::u16string& relative) {
  const std::u16string path = ResolveProfilePath(key, relative);
  if (path.empty() || !PathFileExistsW(path.c_str())) return;
  manager->LoadStyles(path.c_str(), ReadUtf8TextFile(path.c_str()).c_str());
}

}  // namespace

std::u16string GetVisualStyleName() {
  BOOL composition = FALSE;
  if (SUCCEEDED(DwmIsCompositionEnabled(&composition)) && composition) return u"aero";
  return IsThemeActive() ? u"theme" : u"classic";
}

bool ClientWidgetFactory::ApplySkin(const std::u16string* styleName, YzIStringDictionary* parameters) {
  if (!styleName) return false;
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto manager = PluginByName<YzIXmlWidgetManager>("XmlWidgetManager");
  if (!resources || !manager) return false;
  auto events = ServiceByName<YzIEventService>("EventService");
  ComPtr<YziStringDictionary> announced = parameters ? CopyStringDictionary(parameters) : YziStringDictionary::Create();
  if (parameters && events && announced) {
    announced->SetValue(u"timing", u"before");
    events->FireEventNow(u"Client.SkinChange", announced.Get(), nullptr);
  }
  std::u16string language;
  if (auto translator = ServiceByName<YzITranslatorService>("TranslatorService")) {
    StringPtr current;
    if (SUCCEEDED(translator->GetCurrentLanguage(current.Put()))) language = GetStdStringFromInterface(current.Get(), u"");
  }
  LoadStyleFile(manager.Get(), u"rc.skins.default", u"widget/common/styles.json");
  if (!language.empty()) LoadStyleFile(manager.Get(), u"rc.skins.default", u"widget/common/styles_" + language + u".json");
  LoadStyleFile(manager.Get(), u"user.setting.skin", u"default/widget/common/styles.json");
  if (!language.empty())
    LoadStyleFile(manager.Get(), u"user.setting.skin", u"default/widget/common/styles_" + language + u".json");
  if (!parameters) return true;

  // Every picture and drawing resource is loaded again in the new style.
  resources->ClearAll();
  if (auto graphics = ServiceByName<YzIGraphicsService>("GraphicsService")) graphics->ClearCaches();
  if (events && announced) {
    announced->SetValue(u"timing", u"after");
    events->FireEventNow(u"Client.SkinChange", announced.Get(), nullptr);
  }
  UpdateMainWindow();
  if (events && announced) {
    events->FireEventNow(u"Client.SkinChanged", announced.Get(), nullptr);
    PendingSkinChange() = announced;
    SetTimer(nullptr, kFrameRefreshTimerId, kFrameRefreshDelayMs, &FinishSkinChange);
  }
  return true;
}

void ClientWidgetFactory::RefreshFrame(YzIStringDictionary* parameters) {
  if (DictionaryText(parameters, u"timing") != u"done") return;
  const HWND window = GetWidgetHwnd(u"MainWindow");
  RECT rect{};
  if (!window || !GetWindowRect(window, &rect)) return;
  // A size change makes the system compute and draw the frame again in the new style.
  MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top - 1, FALSE);
  MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

}  // namespace client
