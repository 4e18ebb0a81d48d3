// What the host offers the rest of the legacy side: the placeholder browser of a tab window that
// has no engine yet, new tabs for old-interface navigations, and dock plug-ins loaded and
// unloaded while the browser runs.
#include <algorithm>

#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyEventSinks.h"
#include "base/LegacyTabModelInterfaces.h"
#include "browser/PlaceholderBrowser.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIHiddenWindowService.h"
#include "core_library/YzIWidgetService.h"
#include "host/V2Client.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

std::vector<std::u16string> CopyNames(YzIStringArray* names) {
  std::vector<std::u16string> copy;
  UINT count = 0;
  names->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    StringPtr name;
    names->GetAt(i, name.Put());
    copy.push_back(GetStdStringFromInterface(name.Get(), u""));
  }
  return copy;
}

ComPtr<YzIStringArray> AsStringArray(YzIStringArray* names) {
  return names ? UnknownPtr(names).As<YzIStringArray>() : ComPtr<YzIStringArray>();
}

}  // namespace

YIBrowser* V2Client::CreatePlaceholderBrowser(IUnknown*) {
  tw::ComRef<DummyBrowserFactory> factory = DummyBrowserFactory::Make();
  if (!factory) return nullptr;
  YIBrowser* browser = nullptr;
  if (!factory->CreateInstance(__uuidof(YIBrowser), reinterpret_cast<void**>(&browser))) browser = nullptr;
  return browser;
}

YIWindow* V2Client::OpenLegacyTab(const WCHAR* engine, const WCHAR* uri, int active, int newGroup,
                                  const WCHAR* groupId, IUnknown* opener, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR,
                                  UINT_PTR, UINT_PTR, UINT_PTR) {
  bool cancelled = false;
  ForEachLegacySink<YINewWindowEventSink>([&](YINewWindowEventSink* sink) {
    bool cancel = false;
    sink->OnQueryNewWindow(opener, engine, uri, active != 0, 0, &cancel);
    cancelled = cancel;
    return cancel;
  });
  if (cancelled) return nullptr;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
  auto options = YziStringDictionary::Create();
  if (!controller || !options) return nullptr;
  options->SetValue(u"new-group", tw::WideFormat(u"%d", newGroup).c_str());
  options->SetValue(u"group-id", groupId ? groupId : u"");
  options->SetValue(u"link-open", BoolToCString(true).GetString());
  options->SetValue(u"active", tw::WideFormat(u"%d", active).c_str());
  ComPtr<YzITab> tab;
  if (FAILED(controller->CreateTab(options.Get(), tab.Put())) || !tab) return nullptr;
  if (opener) {
    ComPtr<YzITab> openerTab = TabOfBrowserObject(tabs.Get(), opener);
    StringPtr openerId;
    if (openerTab && SUCCEEDED(openerTab->GetId(openerId.Put()))) {
      for (LPCWSTR key : {u"parent-id", u"opener-id"}) {
        VariantPtr id = VariantPtr::Adopt(NewVariantFromString(GetStdStringFromInterface(openerId.Get(), u"").c_str()));
        tab->SetProperty(key, id.Get());
      }
    }
  }
  UnknownPtr object;
  controller->GetTabBrowser(tab.Get(), object.Put());
  ComPtr<YIWindow> window = object.As<YIWindow>();
  if (!window) return nullptr;
  window->SetParent(opener);
  ComPtr<YIBrowser> current = ComPtr<YIBrowser>::Adopt(window->GetBrowser());
  if (ComPtr<YIBrowser> valued = BrowserAtId(current.Get(), kYIBrowserValueId))
    if (ComPtr<YIValue> address = MakeTextValue(uri ? uri : u"")) valued->SetValue(u"uri", address.Get());
  return window.Detach();
}

STDMETHODIMP V2Client::LoadV2Plugins(YzIStringArray* fileNames) {
  ComPtr<YzIStringArray> names = AsStringArray(fileNames);
  if (!names) return E_INVALIDARG;
  const std::vector<std::u16string> files = CopyNames(names.Get());
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (!directories) return E_FAIL;
  StringPtr folder;
  directories->GetPath(u"client.plugins", folder.Put());
  const std::u16string base = GetStdStringFromInterface(folder.Get(), u"");
  bool failed = false;
  std::vector<YPlugin*> loaded;
  for (const std::u16string& file : files) {
    WCHAR path[MAX_PATH] = {};
    std::copy_n(base.begin(), std::min<std::size_t>(base.size(), MAX_PATH - 1), path);
    PathAppendW(path, u"dock");
    PathAppendW(path, file.c_str());
    auto plugin = std::make_unique<YPlugin>();
    if (!plugin->Load(path)) {
      failed = true;
      continue;
    }
    loaded.push_back(plugin.get());
    allPlugins_.push_back(plugin.get());
    dockModules_.push_back(std::move(plugin));
  }
  std::vector<YIDockPlugin*> newDocks;
  for (YPlugin* plugin : loaded) {
    ComPtr<YIPlugin> object = ComPtr<YIPlugin>::Adopt(plugin->GetPluginInterface());
    ComPtr<YIDockPlugin> dock = object.As<YIDockPlugin>();
    if (!dock) {
      failed = true;
      continue;
    }
    newDocks.push_back(dock.Get());
    docks_.emplace_back(dock.Detach());
  }
  for (YPlugin* plugin : loaded) {
    ComPtr<YIPlugin> object = ComPtr<YIPlugin>::Adopt(plugin->GetPluginInterface());
    FrameworkStringBuffer guid;
    if (object) object->GetPluginGuid(guid.Put());
    pluginMap_[guid.Text()] = object.Get();
  }
  for (YPlugin* plugin : loaded) plugin->InitializePlugin();
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  auto hidden = ServiceByName<YzIHiddenWindowService>("HiddenWindowService");
  HandlePtr handle;
  HANDLE parent = nullptr;
  if (!widgets || !hidden || FAILED(hidden->GetHiddenWindow(u"HiddenWindow", handle.Put())) || !handle ||
      FAILED(handle->GetValue(&parent)))
    return E_FAIL;
  std::vector<ComPtr<YIDockWindow>> windows;
  for (YIDockPlugin* dock : newDocks) {
    ComPtr<YIDockWindow> window;
    dock->QueryInterface(__uuidof(YIDockWindow), window.PutVoid());
    if (window) windows.push_back(window);
  }
  for (const auto& window : windows) window->OnLoad(static_cast<HWND>(parent));
  for (const auto& window : windows) window->OnLoaded();
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    auto parameters = YziStringDictionary::Create();
    events->FireEventNow(u"YzV2Client.LoadV2Plugins", parameters.Get(), nullptr);
  }
  return failed ? E_FAIL : S_OK;
}

STDMETHODIMP V2Client::UnloadV2Plugins(YzIStringArray* guids, YzIStringArray* fileNames) {
  ComPtr<YzIStringArray> guidArray = AsStringArray(guids), fileArray = AsStringArray(fileNames);
  if (!guidArray || !fileArray) return E_INVALIDARG;
  const std::vector<std::u16string> guidTexts = CopyNames(guidArray.Get()), files = CopyNames(fileArray.Get());
  if (guidTexts.size() != files.size()) return S_FALSE;
  struct Record {
    UnknownPtr identity;
    YIDockPlugin* dock = nullptr;  // held in docks_
    std::u16string file, guid;
    ComPtr<YIDockWindow> window;
  };
  std::vector<Record> records;
  for (std::size_t i = 0; i < guidTexts.size(); ++i) {
    ComPtr<YIPlugin> plugin = ComPtr<YIPlugin>::Adopt(FindPlugin(guidTexts[i]));
    ComPtr<YIDockPlugin> dock = plugin.As<YIDockPlugin>();
    if (!dock) continue;
    Record record;
    record.identity = plugin.As<IUnknown>();
    for (const auto& held : docks_)
      if (IsSameObject(held.Get(), dock.Get())) record.dock = held.Get();
    record.file = files[i];
    record.guid = guidTexts[i];
    dock->QueryInterface(__uuidof(YIDockWindow), record.window.PutVoid());
    records.push_back(std::move(record));
  }
  for (const Record& record : records)
    if (record.window) record.window->OnUnload();
  for (Record& record : records) {
    if (record.window) record.window->OnUnloaded();
    record.window.Reset();
  }
  std::vector<YPlugin*> found;
  for (const Record& record : records) {
    for (YPlugin* plugin : allPlugins_) {
      ComPtr<YIPlugin> object = ComPtr<YIPlugin>::Adopt(plugin->GetPluginInterface());
      if (IsSameObject(object.Get(), record.identity.Get())) found.push_back(plugin);
    }
  }
  // The modules' code goes with their unload; nothing of theirs may be held past it.
  for (Record& record : records) record.identity.Reset();
  for (const Record& record : records) {
    if (!record.dock) continue;
    FrameworkStringBuffer guid;
    record.dock->GetPluginGuid(guid.Put());
    if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) widgets->Unregister(guid.Get());
    docks_.erase(std::remove_if(docks_.begin(), docks_.end(),
                                [&](const LegacyInterfacePtr<YIDockPlugin>& held) { return held.Get() == record.dock; }),
                 docks_.end());
  }
  std::vector<std::unique_ptr<YPlugin>> removed;
  for (YPlugin* plugin : found) {
    allPlugins_.erase(std::remove(allPlugins_.begin(), allPlugins_.end(), plugin), allPlugins_.end());
    for (auto it = dockModules_.begin(); it != dockModules_.end(); ++it) {
      if (it->get() != plugin) continue;
      removed.push_back(std::move(*it));
      dockModules_.erase(it);
      break;
    }
  }
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
    (*it)->FinalizePlugin();
    (*it)->Unload();
  }
  removed.clear();
  auto plugins = ServiceByName<YzIPluginService>("PluginService");
  for (const Record& record : records) {
    auto name = std::find_if(dockNames_.begin(), dockNames_.end(), [&](const std::u16string& listed) {
      return tw::WideCompareNoCase(listed, record.file) == 0;
    });
    if (name == dockNames_.end()) continue;
    if (plugins) plugins->ReleasePlugin(WideToAnsi(name->c_str()).c_str());
    dockNames_.erase(name);
  }
  for (const Record& record : records) pluginMap_.erase(record.guid);
  return S_OK;
}
