// The bar's answers to the widget system's menu events and to the changes that make it rebuild.
#include "BarCommands.h"
#include "BarMenus.h"
#include "BarSupport.h"
#include "BookmarkBar.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace bookmark_bar {
namespace {

ComPtr<YzIXmlDocument> RegisteredMenu(YzIXmlWidgetPopup* popup, const std::u16string& id) {
  UnknownPtr source;
  if (!popup || FAILED(popup->GetMenuSource(id.c_str(), source.Put())) || !source) return {};
  return source.As<YzIXmlDocument>();
}

// Fills the delayed sub-menu's document by the delay id; false when nothing is to be registered.
bool FillDelayedMenu(YzIXmlDocument* document, YzIXmlElement* root, const std::u16string& delayId) {
  auto store = Store();
  const std::size_t colon = delayId.find(u':');
  if (colon != std::u16string::npos && colon > 0) {
    std::vector<std::u16string> parts;
    for (std::size_t from = 0;;) {
      const std::size_t at = delayId.find(u':', from);
      parts.push_back(delayId.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from));
      if (at == std::u16string::npos) break;
      from = at + 1;
    }
    if (parts[0] != u"next-delay") return false;
    const std::u16string folder = parts.size() > 1 ? parts[1] : std::u16string();
    size_t start = 0;
    if (parts.size() > 2) {
      const std::string digits(parts[2].begin(), parts[2].end());
      start = size_t(std::strtoull(digits.c_str(), nullptr, 10));
    }
    FillFolderMenu(document, root, folder, start);
    return true;
  }
  switch (IntProperty(store.Get(), delayId, u"type")) {
    case 1:
      FillFeedMenu(document, root, delayId);
      AttachContextMenus(root);
      break;
    case 2:
      FillFolderMenu(document, root, delayId, 0);
      AttachContextMenus(root);
      break;
    case 3:
      FillLabelMenu(document, root, delayId, true);
      break;
    case 4:
      FillLabelGroupMenu(document, root, delayId);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

HRESULT BookmarkBar::OnStoreOrLayoutChanged(YzIEvent*) {
  state_.rebuildPending = true;
  state_.cachedLayout.Reset();
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!widgets) return S_FALSE;
  UnknownPtr found;
  if (FAILED(widgets->Find(u"MainWindow", found.Put())) || !found) return E_FAIL;
  ComPtr<YzIWidget> window = found.As<YzIWidget>();
  ComPtr<YzIXmlDocument> layout;
  if (!window || FAILED(window->GetElement(layout.Put())) || !RootOf(layout.Get())) return S_FALSE;
  ComPtr<YzIXmlElement> bar, parent;
  std::u16string target = kBarWidget;
  if (SUCCEEDED(layout->FindElementById(kBarWidget, bar.Put())) && bar && SUCCEEDED(bar->GetParent(parent.Put())) && parent)
    target = Attribute(parent.Get(), u"id");
  FireWidgetUpdate(target, u"");
  return S_OK;
}

HRESULT BookmarkBar::OnFaviconChanged(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = Parameters(event);
  if (Text(parameters.Get(), u"event") != u"Request" || Text(parameters.Get(), u"timing") != u"after" ||
      Text(parameters.Get(), u"result") != u"true" || BookmarkFacadeV3::IsOmbrixFSMode())
    return S_OK;
  const std::u16string uri = Text(parameters.Get(), u"uri-id");
  auto store = Store();
  for (const std::u16string& id : ChildIds(store.Get(), kBarRootId)) {
    if (StringProperty(store.Get(), id, u"uri") != uri) continue;
    state_.rebuildPending = true;
    state_.cachedLayout.Reset();
    break;
  }
  return S_OK;
}

HRESULT BookmarkBar::OnShowMenu(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = Parameters(event);
  if (Text(parameters.Get(), u"timing") != u"before") return S_OK;
  const std::u16string id = Text(parameters.Get(), u"id");
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  if (StartsWith(id, kLeftMenuPrefix)) {
    const std::u16string item = id.substr(std::char_traits<char16_t>::length(kLeftMenuPrefix));
    if (IntProperty(Store().Get(), item, u"feed") != 1) return S_OK;
    ComPtr<YzIXmlDocument> document = NewMenuDocument();
    ComPtr<YzIXmlElement> root = RootOf(document.Get());
    if (!root || !popup || FAILED(FillFeedMenu(document.Get(), root.Get(), item))) return E_FAIL;
    LoadItemFavicon(item, 1);
    return popup->SetMenuSource(id.c_str(), document.Get());
  }
  for (const char16_t* prefix : {kRightMenuPrefix, kViewMenuPrefix}) {
    if (!StartsWith(id, prefix)) continue;
    if (ComPtr<YzIXmlDocument> menu = RegisteredMenu(popup.Get(), id)) {
      const std::u16string item = id.substr(std::char_traits<char16_t>::length(prefix));
      EnableItemMenuEntries(menu.Get(), item);
      MarkSortEntries(menu.Get());
    }
  }
  return S_OK;
}

HRESULT BookmarkBar::OnGetMenu(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = Parameters(event);
  const std::u16string id = Text(parameters.Get(), u"id");
  if (Text(parameters.Get(), u"timing") != u"before" || !StartsWith(id, kLeftMenuPrefix)) return S_OK;
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  if (!popup) return E_FAIL;
  popup->RemoveMenuSource(id.c_str());
  return S_OK;
}

HRESULT BookmarkBar::OnDelayMenu(YzIEvent* event) {
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!ServiceByName<IUnknown>("EventService") || !Store() || !popup || !widgets) return E_FAIL;
  ComPtr<YzIStringDictionary> parameters = Parameters(event);
  const std::u16string delayId = Text(parameters.Get(), u"delay-id");
  const std::u16string menuId = Text(parameters.Get(), u"menu-id");
  UnknownPtr parent;
  if (FAILED(widgets->Find(Text(parameters.Get(), u"menu-parent-id").c_str(), parent.Put())) || !parent) return S_OK;
  ComPtr<YzIXmlDocument> document = NewMenuDocument();
  ComPtr<YzIXmlElement> root = RootOf(document.Get());
  if (!root) return E_FAIL;
  if (FillDelayedMenu(document.Get(), root.Get(), delayId)) popup->SetMenuSource(menuId.c_str(), document.Get());
  return FireNow(u"XmlWidget.MenuOpenDelay", parameters.Get());
}

HRESULT BookmarkBar::OnItemEnterLeave(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = Parameters(event);
  if (Text(parameters.Get(), u"menu-id").empty() || !Flag(parameters.Get(), u"enter", false)) return S_OK;
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  ComPtr<YzIStringArray> open;
  if (!popup || FAILED(popup->GetOpenMenuIds(open.Put())) || !open) return S_OK;
  const std::u16string element = Text(parameters.Get(), u"id");
  UINT count = 0;
  open->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> id;
    if (FAILED(open->GetAt(i, id.Put())) || !StartsWith(GetStdStringFromInterface(id.Get(), u""), kLeftMenuPrefix))
      continue;
    for (const char16_t* key : {u"menu-owner-id", u"menu-hold-id", u"menu-parent-id"})
      parameters->SetValue(key, element.c_str());
    parameters->SetValue(u"menu-modal", u"false");
    FireNow(u"XmlWidget.MenuChange", parameters.Get());
  }
  return S_OK;
}

HRESULT BookmarkBar::OnOmbrixFSShowMenu(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = Parameters(event);
  if (Text(parameters.Get(), u"timing") != u"before") return S_OK;
  auto store = Store();
  if (!store || !PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup")) return E_FAIL;
  const std::u16string id = Text(parameters.Get(), u"id");
  if (StartsWith(id, kLeftMenuPrefix)) {
    const std::u16string item = id.substr(std::char_traits<char16_t>::length(kLeftMenuPrefix));
    const long long type = IntProperty(store.Get(), item, u"type");
    if (type == 3) BuildLabelMenu(item);
    if (type == 4) BuildLabelGroupMenu(item);
    parameters->SetValue(u"menu-id", id.c_str());
    if (FAILED(FireNow(u"XmlWidgetPopup.ReconstructMenu", parameters.Get()))) return E_FAIL;
    FireWidgetUpdate(u"", u"");
  }
  if (state_.rebuildPending) {
    state_.rebuildPending = false;
    Rebuild(state_);
  }
  return S_OK;
}

}  // namespace bookmark_bar
