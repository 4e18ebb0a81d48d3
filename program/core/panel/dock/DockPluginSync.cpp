/*
 * Brings the docks and the legacy host's plug-ins in line with which extensions are switched on.
 * Collecting turns the extension list into enabled and disabled pairs of dock id and name, read
 * from the extensions' module JSON. The sync then removes the docks of the disabled ones, tells
 * the host to unload them and to load the enabled ones, and adds the docks of those last. Names
 * and ids reach the host through the global storage dictionary, while the event carries just the
 * two keys.
 */
#include "DockPluginSync.h"

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "core_library/WideJsonValue.h"
#include "core_library/YzIExtensionManager.h"
#include "platform/utf16.h"

namespace panel {
namespace {

// A missing interface, a failed read and a null value all come back as empty text, so the callers
// cannot tell them apart.
std::u16string InfoValue(IUnknown* entry, LPCWSTR name) {
  UnknownPtr held(entry);
  auto info = held.As<YzIExtensionModuleInfo>();
  StringPtr value;
  if (!info || FAILED(info->GetValue(name, value.Put())) || !value) return {};
  return tab::TextOf(value.Get());
}

std::u16string MemberText(const WideJsonObject& object, const char16_t* name) {
  auto found = object.find(name);
  if (found == object.end() || !found->second.IsString()) return {};
  return *found->second.GetPayload<std::u16string>();
}

// The dock modules an extension's "module" JSON declares; one nameless pair for an extension
// without a readable module list.
std::vector<DockPlugin> DockModulesOf(const std::u16string& id, const std::u16string& modules) {
  WideJsonValue root;
  const WideJsonObject* members = nullptr;
  if (!modules.empty()) {
    ParseWideJson(root, modules.data(), modules.data() + modules.size(), nullptr);
    members = root.GetPayload<WideJsonObject>();
  }
  // Empty text or a root that is not an object ends here: the id "MyDock" gives an empty dock id
  // and the name "mydock.yx". An object that declares no dock module gives an empty list instead.
  if (!members) return {DockPlugin{{}, tw::WideLower(id + u".yx")}};
  std::vector<DockPlugin> docks;
  for (const auto& [key, value] : *members) {
    const WideJsonObject* module = value.GetPayload<WideJsonObject>();
    if (module && MemberText(*module, u"type") == u"dock")
      docks.push_back(DockPlugin{MemberText(*module, u"guid"), MemberText(*module, u"name")});
  }
  return docks;
}

// The pairs' names and dock ids wait in the global dictionary under fresh keys while the legacy
// host handles the event.
void NotifyHelper(LPCWSTR event, const std::vector<DockPlugin>& plugins) {
  auto storage = ServiceByName<YzIGlobalStorageService>("GlobalStorageService");
  ComPtr<YzIDictionary> dictionary;
  if (!storage || FAILED(storage->GetStorage(dictionary.Put())) || !dictionary) return;
  auto names = YziStringArray::Create();
  auto ids = YziStringArray::Create();
  if (!names || !ids) return;
  // The arrays run in parallel: entry i of both belongs to the same plug-in.
  for (const DockPlugin& plugin : plugins) {
    names->Add(plugin.name.c_str());
    ids->Add(plugin.dockId.c_str());
  }
  const CStringW nameKey = CreateGuidString(), guidKey = CreateGuidString();
  dictionary->SetValue(nameKey.GetString(), static_cast<YzIStringArray*>(names.Get()));
  dictionary->SetValue(guidKey.GetString(), static_cast<YzIStringArray*>(ids.Get()));
  auto parameters = tab::MakeParameters({{u"name-key", nameKey.GetString()}, {u"guid-key", guidKey.GetString()}});
  if (parameters) tab::FireNow(event, parameters.Get());
  dictionary->Remove(nameKey.GetString());
  dictionary->Remove(guidKey.GetString());
}

}  // namespace

DockExtensions CollectDockExtensions() {
  DockExtensions found;
  auto extensions = PluginByName<YzIExtensionManager>("ExtensionManager");
  ComPtr<YzIArray> list;
  UINT count = 0;
  if (!extensions || FAILED(extensions->GetExtensions(kYzExtensionPlugins, list.Put())) || !list ||
      FAILED(list->GetCount(&count)))
    return found;
  for (UINT i = 0; i < count; ++i) {
    UnknownPtr entry;
    if (FAILED(list->GetAt(i, entry.Put())) || !entry) continue;
    const std::u16string id = InfoValue(entry.Get(), u"id");
    bool enabled = false;
    // An extension whose state cannot be read lands in neither list, so it is neither loaded nor
    // unloaded.
    if (FAILED(extensions->IsExtensionEnabled(id.c_str(), &enabled))) continue;
    auto& into = enabled ? found.enabled : found.disabled;
    for (DockPlugin& plugin : DockModulesOf(id, InfoValue(entry.Get(), u"module"))) into.push_back(std::move(plugin));
  }
  return found;
}

void SyncDockPlugins(YzIDockManager& docks) {
  const DockExtensions extensions = CollectDockExtensions();
  for (const DockPlugin& plugin : extensions.disabled) {
    StringPtr found;
    if (FAILED(docks.GetDockIdByName(plugin.name.c_str(), found.Put())) || !found) continue;
    // The dock is looked up by name, but an id declared by the module wins over the one found.
    const std::u16string id = plugin.dockId.empty() ? tab::TextOf(found.Get()) : plugin.dockId;
    docks.RemoveDock(id.c_str());
  }
  NotifyHelper(u"DockManagerHelper.UnLoadPlugin", extensions.disabled);
  NotifyHelper(u"DockManagerHelper.LoadPlugin", extensions.enabled);
  for (const DockPlugin& plugin : extensions.enabled) {
    // Without a dock id the name serves as both, so "mydock.yx" is registered as id and name, and
    // the lookup by name above can lead back to it.
    const std::u16string& id = plugin.dockId.empty() ? plugin.name : plugin.dockId;
    docks.AddDock(id.c_str(), plugin.name.c_str());
  }
}

}  // namespace panel
