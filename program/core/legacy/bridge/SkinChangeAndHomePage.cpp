// A skin change (the old tool bars' combo boxes are restyled, the old skin sinks told), the start
// of the message loop after an update (the release notes open in a new tab) and the default home
// page the server sends. UI thread.
#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyEventSinks.h"
#include "base/LegacyHelpers.h"
#include "base/LegacyTabModelInterfaces.h"
#include "client/ClientEventHandlers.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/SystemFunctions.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIIniProfile.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWidgetService.h"
#include "modules/resourcemanager/ResourceManagerModule.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "platform/user.h"

namespace {

std::u16string PropertyText(YzIPropertyService* properties, const char16_t* key, bool defaults) {
  StringPtr value;
  const HRESULT read = defaults ? properties->GetValue2(key, value.Put()) : properties->GetValue1(key, value.Put());
  return SUCCEEDED(read) ? GetStdStringFromInterface(value.Get(), u"") : std::u16string();
}

}  // namespace

HRESULT OnPreRun(YzIEvent*) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!properties || !tasks) return E_FAIL;
  StringPtr updated;
  const bool wasUpdated = SUCCEEDED(properties->GetValue(u"app.status.updated", updated.Put())) &&
                          GetStdStringFromInterface(updated.Get(), u"") == u"true";
  const std::u16string address = wasUpdated ? CStringToStdString(MakeRelocateUrl(u"6110")) : std::u16string();
  if (address.empty()) return S_OK;
  // The notes open once the loop runs, not inside the start-up listener.
  ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeLegacyTask([address] {
    auto tabs = PluginByName<YzITabManager>("TabManager");
    ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
    auto options = YziStringDictionary::Create();
    if (!controller || !options) return;
    options->SetValue(u"new", u"true");
    options->SetValue(u"reuseblank", u"false");
    options->SetValue(u"activate", u"true");
    controller->OpenUri(address.c_str(), nullptr, options.Get(), nullptr);
  }));
  if (task) tasks->PostTask(task.Get(), u"YzTabController.OpenReleseNote", 0);
  return S_OK;
}

HRESULT SetDefaultHomePage(LPCWSTR url) {
  if (!url) return E_INVALIDARG;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto profile = PluginByName<YzIIniProfile>("IniProfile");
  if (!properties || !directories || !profile) return E_FAIL;
  constexpr char16_t kHomePage[] = u"client.ClientSetting-HomePage";
  // A user who never chose a home page of their own follows the new default.
  if (PropertyText(properties.Get(), kHomePage, true) == PropertyText(properties.Get(), kHomePage, false))
    properties->SetValue(kHomePage, url);
  properties->SetValue2(kHomePage, url);
  StringPtr folder;
  directories->GetPath(u"user.setting.base", folder.Put());
  const std::u16string path = GetStdStringFromInterface(folder.Get(), u"") + u"urls.ini";
  profile->Load(u"urls.ini", path.c_str());
  properties->SetValue(u"urls.ini.StringTable-HomePage", url);
  profile->Save(u"urls.ini", nullptr);
  return S_OK;
}

HRESULT OnSkinChange(YzIEvent*) {
  // The visual style may have come or gone with the skin: OmbrixLib's drawing reopens its themes.
  if (YThemeManager* themes = YyxGetThemeManager()) themes->ThemeChanged();
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) {
    BOOL composition = FALSE;
    const bool glass = SUCCEEDED(DwmIsCompositionEnabledDynamic(&composition)) && composition;
    const WPARAM wParam = glass ? 0x10001 : 1;
    const LPARAM lParam = glass ? 29 : 26;
    for (const char16_t* name : {u"{4899DFF1-6408-4dcd-A457-E4F66F8F8A85}", u"{34573BE8-806E-47bc-8C9D-84302608073B}"}) {
      UnknownPtr widget;
      if (FAILED(widgets->Find(name, widget.Put())) || !widget) continue;
      const HWND toolBar = GetHwndFromWindow(widget.As<YzIWindow>().Get());
      ForEachDescendantWindow(toolBar, [&](HWND child) {
        WCHAR className[257] = {};
        GetClassNameW(child, className, 256);
        if (std::u16string_view(className) == u"OmbrixComboBoxCtrlEx") SendMessageW(child, 0x0500, wParam, lParam);
      });
    }
  }
  ForEachLegacySink<YISkinEventSink>([](YISkinEventSink* sink) {
    if (!IsCoreEventBridge(sink)) sink->OnSkinChanged();
    return false;
  });
  return S_OK;
}
