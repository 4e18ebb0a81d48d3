// The old plug-ins: the fixed system modules and the plug-ins that "plugins.ini" lists by kind,
// loaded through OmbrixLib's plug-in loader (which offers a bare file name to PluginService
// first, so a name of the legacy module table is a built-in module), the browser plug-ins
// registered as page engines, and everything undone in reverse at Terminate.
#include <stdexcept>

#include "base/BrowserPluginView.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/StringEncoding.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIWidgetService.h"
#include "host/V2Client.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "ombrixlib/YSetting.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

// The default of every read: a key that holds it counts as missing.
constexpr char16_t kMissing[] = u"-Error-";

constexpr const char16_t* kSystemModules[] = {
    u"IniProfile.yx",  u"DatabaseManager.yx", u"ActionManager.yx", u"EventManager.yx", u"ResourceManager.yx",
    u"SearchEngineManager.yx", u"SkinManager.yx", u"WindowManager.yx", u"SmartUpdater.yx", u"ThreadManager.yx"};

// Keys are numbered from 1; the first missing one ends the section.
void ReadPluginsIniSection(YSetting& setting, const char16_t* section, std::vector<std::u16string>& list) {
  setting.SetSection(section);
  for (int n = 1;; ++n) {
    const std::u16string key = tw::WideFormat(u"%s%d", section, n);
    YString value = setting.ReadString(key.c_str(), kMissing);
    const std::u16string text(value.c_str());
    if (text == kMissing) return;
    list.push_back(text);
  }
}

// Values are a label, a colon and the file name; a value without a colon ends the list.
void ReadEmbeddedToolBars(YSetting& setting, std::vector<std::u16string>& list) {
  setting.SetSection(u"EmbeddedToolBar");
  for (int n = 1;; ++n) {
    const std::u16string key = tw::WideFormat(u"EmbeddedToolBar%d", n);
    YString value = setting.ReadString(key.c_str(), kMissing);
    const std::u16string text(value.c_str());
    if (text == kMissing) return;
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string::npos) return;
    list.push_back(text.substr(colon + 1));
  }
}

// One module that fails to load costs only itself: the rest of the group still loads. False
// when any failed. The names stay as listed: a name that PluginService answered without a
// plug-in (the settings module) is still released with the others at Terminate.
bool LoadPluginGroup(const char16_t* subFolder, std::vector<std::unique_ptr<YPlugin>>& kindList,
                     const std::vector<std::u16string>& names, std::vector<YPlugin*>& allList) {
  std::u16string prefix;
  if (*subFolder) {
    auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
    if (!directories) return false;
    prefix = DirectoryPath(directories.Get(), u"client.plugins") + subFolder + u"\\";
  }
  bool all = true;
  for (const std::u16string& name : names) {
    auto plugin = std::make_unique<YPlugin>();
    if (!plugin->Load((prefix + name).c_str())) {
      all = false;
      continue;
    }
    allList.push_back(plugin.get());
    kindList.push_back(std::move(plugin));
  }
  return all;
}

ComPtr<YIProfileSetting> IniProfile() {
  return ComPtr<YIProfileSetting>::FromHolder(GetPluginHolder("IniProfile.yx"));
}

template <class Kind, class List>
bool CollectInterfaces(const std::vector<std::unique_ptr<YPlugin>>& modules, List& list) {
  for (const auto& module : modules) {
    ComPtr<YIPlugin> object = ComPtr<YIPlugin>::Adopt(module->GetPluginInterface());
    ComPtr<Kind> kind = object.As<Kind>();
    if (!kind) return false;
    list.emplace_back(kind.Detach());
  }
  return true;
}

template <class Kind>
void UnregisterPluginWidget(Kind* plugin) {
  const std::u16string guid = PluginGuidOf(plugin);
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) widgets->Unregister(guid.c_str());
}

}  // namespace

bool V2Client::ReadPluginsIni() {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  std::u16string path = DirectoryPath(directories.Get(), u"file.plugins.ini");
  if (path.empty() || !PathFileExistsW(path.c_str()))
    path = DirectoryPath(directories.Get(), u"user.setting.base") + u"plugins.ini";
  YSettingManager* settings = YyxGetSettingManager();
  YSetting* setting = settings ? settings->GetSetting(path.c_str()) : nullptr;
  if (!setting) return false;
  ReadPluginsIniSection(*setting, u"Browser", browserNames_);
  ReadPluginsIniSection(*setting, u"ToolBar", toolBarNames_);
  ReadPluginsIniSection(*setting, u"Dock", dockNames_);
  ReadPluginsIniSection(*setting, u"Panel", panelNames_);
  ReadPluginsIniSection(*setting, u"Extension", extensionNames_);
  ReadEmbeddedToolBars(*setting, embeddedToolBarNames_);
  return true;
}

bool V2Client::LoadLegacyPlugins() {
  if (!ReadPluginsIni()) return false;
  systemNames_.assign(std::begin(kSystemModules), std::end(kSystemModules));
  LoadPluginGroup(u"", systemModules_, systemNames_, allPlugins_);
  LoadPluginGroup(u"browser", browserModules_, browserNames_, allPlugins_);
  LoadPluginGroup(u"toolbar", embeddedToolBarModules_, embeddedToolBarNames_, allPlugins_);
  LoadPluginGroup(u"toolbar", toolBarModules_, toolBarNames_, allPlugins_);
  LoadPluginGroup(u"dock", dockModules_, dockNames_, allPlugins_);
  LoadPluginGroup(u"panel", panelModules_, panelNames_, allPlugins_);
  LoadPluginGroup(u"extension", extensionModules_, extensionNames_, allPlugins_);
  if (browserPlugins_) browserPlugins_->SetPlugins(&browserModules_);
  RegisterBrowserEngines();
  CollectPluginInterfaces();
  auto profile = IniProfile();
  if (!profile || !profile->Open()) return false;
  for (YPlugin* plugin : allPlugins_) {
    ComPtr<YIPlugin> object = ComPtr<YIPlugin>::Adopt(plugin->GetPluginInterface());
    pluginMap_[PluginGuidOf(object.Get())] = object.Get();
  }
  for (YPlugin* plugin : allPlugins_) plugin->InitializePlugin();
  return true;
}

bool V2Client::CollectPluginInterfaces() {
  return CollectInterfaces<YIToolBarPlugin>(embeddedToolBarModules_, embeddedToolBars_) &&
         CollectInterfaces<YIToolBarPlugin>(toolBarModules_, toolBars_) &&
         CollectInterfaces<YIDockPlugin>(dockModules_, docks_) &&
         CollectInterfaces<YIPanelPlugin>(panelModules_, panels_);
}

void V2Client::FinalizeLegacyPlugins() {
  if (auto profile = IniProfile()) profile->Close();
  for (YPlugin* plugin : allPlugins_) plugin->FinalizePlugin();
  embeddedToolBars_.clear();
  toolBars_.clear();
  for (auto& dock : docks_) dock->DestroyWindow();
  docks_.clear();
  panels_.clear();
}

void V2Client::UnloadLegacyPlugins() {
  for (const auto* list : {&embeddedToolBars_, &toolBars_}) {
    for (const auto& toolBar : *list) {
      UnregisterPluginWidget(toolBar.Get());
      toolBar->DestroyWindow();
    }
  }
  for (const auto& panel : panels_) {
    UnregisterPluginWidget(panel.Get());
    panel->DestroyWindow();
  }
  FinalizeLegacyPlugins();
  for (auto it = allPlugins_.rbegin(); it != allPlugins_.rend(); ++it) (*it)->Unload();
  pluginMap_.clear();
  allPlugins_.clear();
  for (auto* list : {&systemModules_, &browserModules_, &toolBarModules_, &embeddedToolBarModules_, &dockModules_,
                     &panelModules_, &extensionModules_})
    list->clear();
  // Built-in modules stay cached in PluginService by name until they are released here, from
  // the extensions back to the system modules.
  if (auto plugins = ServiceByName<YzIPluginService>("PluginService")) {
    for (const auto* names : {&extensionNames_, &panelNames_, &dockNames_, &toolBarNames_, &embeddedToolBarNames_,
                              &browserNames_, &systemNames_}) {
      for (auto name = names->rbegin(); name != names->rend(); ++name)
        plugins->ReleasePlugin(WideToAnsi(name->c_str()).c_str());
    }
  }
}
